#pragma once
// The headless host kept running until it has answered every request, so that its peak
// memory (VmHWM) can be read from /proc before it ends.

#include "support/child_process.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::testing {

struct MeasuredHostRun {
  int status = -1;  // the host's exit status; -1 when it did not end normally
  std::vector<std::string> lines;
  std::uint64_t peak_kib = 0;  // VmHWM once every request was answered; 0 if unread
};

// The VmHWM line of /proc/<pid>/status in KiB, or 0.
inline std::uint64_t peak_resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

// Runs `program` with `arguments` and the extra `environment`, hands it `requests` one
// line each, collects its output lines until as many answers ({"ok":..} or {"err":..})
// as requests came, reads its peak memory, then closes its input and waits for it.
// What it writes to standard error goes to `error_file`.
inline MeasuredHostRun run_invoke_measured(
    const std::filesystem::path& program, const std::vector<std::string>& requests,
    const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment,
    const std::filesystem::path& error_file) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.input = Stream::piped();
  options.errors = Stream::in_file(error_file);
  options.environment = environment;
  ChildProcess host(std::move(words), std::move(options));
  MeasuredHostRun run;
  if (!host.started()) return run;

  std::string input;
  for (const auto& request : requests) input += request + "\n";
  host.write_input(input);

  std::size_t answers = 0;
  while (answers < requests.size()) {
    auto line = host.read_line();
    if (!line) break;
    if (line->rfind("{\"ok\":", 0) == 0 || line->rfind("{\"err\":", 0) == 0) ++answers;
    run.lines.push_back(std::move(*line));
  }
  if (answers == requests.size()) run.peak_kib = peak_resident_kib(host.pid());
  host.close_input();
  host.read_all();
  run.status = host.wait();
  return run;
}

}  // namespace vesparo::testing
