#pragma once
// The headless host as a process: request lines in, its output lines back.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::testing {

namespace fs = std::filesystem;

struct HostOutput {
  int status = -1;  // as std::system gives it: 0 when the host ended with status 0
  std::vector<std::string> lines;
};

// `text` as one word for the shell.
inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `program` once over `requests`, one line each, with `arguments` and with the
// `environment` variables set for it alone. Its input and output files go in `dir`;
// what it writes to standard error is kept in dir/err.txt.
inline HostOutput run_invoke(
    const fs::path& program, const fs::path& dir, const std::vector<std::string>& requests,
    const std::vector<std::string>& arguments = {},
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  {
    std::ofstream in(dir / "in.txt");
    for (const auto& line : requests) in << line << "\n";
  }
  std::string command;
  for (const auto& [name, value] : environment) command += name + "=" + shell_quoted(value) + " ";
  command += shell_quoted(program.string());
  for (const auto& argument : arguments) command += " " + shell_quoted(argument);
  command += " < " + shell_quoted((dir / "in.txt").string()) + " > " +
             shell_quoted((dir / "out.txt").string()) + " 2> " +
             shell_quoted((dir / "err.txt").string());

  HostOutput output;
  output.status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  for (std::string line; std::getline(out, line);) output.lines.push_back(line);
  return output;
}

}  // namespace vesparo::testing
