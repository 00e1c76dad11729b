#pragma once
// The headless host as a process: request lines in, its output lines back.

#include "support/child_process.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::testing {

namespace fs = std::filesystem;

struct HostOutput {
  int status = -1;  // the host's exit status; -1 when it did not end normally
  std::vector<std::string> lines;
};

// Runs `program` once over `requests`, one line each, with `arguments` and with the
// `environment` variables set for it alone. Its input is the file dir/in.txt; what it
// writes to standard error is kept in dir/err.txt.
inline HostOutput run_invoke(
    const fs::path& program, const fs::path& dir, const std::vector<std::string>& requests,
    const std::vector<std::string>& arguments = {},
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  {
    std::ofstream in(dir / "in.txt");
    for (const auto& line : requests) in << line << "\n";
  }
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.input = Stream::in_file(dir / "in.txt");
  options.errors = Stream::in_file(dir / "err.txt");
  options.environment = environment;
  ChildProcess host(std::move(words), std::move(options));

  HostOutput output;
  while (auto line = host.read_line()) output.lines.push_back(std::move(*line));
  output.status = host.wait();
  return output;
}

}  // namespace vesparo::testing
