#pragma once
// The simulated pedal as its own program (pedalsim --dir DIR), ended by its own pid.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace vesparo::testing {

namespace fs = std::filesystem;

class PedalsimProcess {
 public:
  // Starts `program` on `dir` with the further `options` (such as "--storage") and
  // waits for its "pedalsim ready on DIR" line, which it prints once the sockets accept.
  PedalsimProcess(const fs::path& program, const fs::path& dir,
                  const std::vector<std::string>& options = {}) {
    std::vector<std::string> words = {program.string(), "--dir", dir.string()};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ready_ = pid_ > 0 && first_line(out[0]).rfind("pedalsim ready on ", 0) == 0;
    ::close(out[0]);
  }

  PedalsimProcess(const PedalsimProcess&) = delete;
  PedalsimProcess& operator=(const PedalsimProcess&) = delete;

  ~PedalsimProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  bool ready() const { return ready_; }

 private:
  // The line read up to its end, the program's exit, or the guard time.
  static std::string first_line(int fd) {
    // Only a guard against a pedal that never comes up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string line;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return line;
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return line;
      char c = 0;
      if (::read(fd, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }

  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace vesparo::testing
