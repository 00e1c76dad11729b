#pragma once
// The headless host kept running until it has answered every request, so that its peak
// memory (VmHWM) can be read from /proc before it ends.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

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
  MeasuredHostRun run;
  int to_host[2];
  int from_host[2];
  if (::pipe2(to_host, O_CLOEXEC) != 0) return run;
  if (::pipe2(from_host, O_CLOEXEC) != 0) return run;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_host[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_host[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);

  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings;
  auto overridden = [&](const std::string& entry) {
    for (const auto& pair : environment) {
      if (entry.rfind(pair.first + "=", 0) == 0) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) settings.emplace_back(*entry);
  }
  for (const auto& [name, value] : environment) settings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_host[0]);
  ::close(from_host[1]);
  if (spawned != 0) {
    ::close(to_host[1]);
    ::close(from_host[0]);
    return run;
  }

  std::string input;
  for (const auto& request : requests) input += request + "\n";
  for (std::size_t written = 0; written < input.size();) {
    const ssize_t step = ::write(to_host[1], input.data() + written, input.size() - written);
    if (step <= 0) break;
    written += static_cast<std::size_t>(step);
  }

  FILE* output = ::fdopen(from_host[0], "r");
  std::size_t answers = 0;
  std::string line;
  for (int c; answers < requests.size() && (c = std::fgetc(output)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (line.rfind("{\"ok\":", 0) == 0 || line.rfind("{\"err\":", 0) == 0) ++answers;
    run.lines.push_back(std::move(line));
    line.clear();
  }
  if (answers == requests.size()) run.peak_kib = peak_resident_kib(pid);
  ::close(to_host[1]);
  for (int c; (c = std::fgetc(output)) != EOF;) {
  }
  std::fclose(output);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace vesparo::testing
