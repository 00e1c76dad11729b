#pragma once
// fake_udisks.py as a child process: a private message bus with a stand-in udisks2.

#include "drive_tree.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace vesparo::testing {

class FakeUdisks {
 public:
  // `options` are fake_udisks.py's own (--unmount, --power-off, --remove-on-power-off).
  explicit FakeUdisks(std::vector<std::string> options)
      : dir_(make_temporary_folder("vesparo-bus")) {
    // Isolated (-I): the system's own modules only, whatever PYTHONPATH or a user's
    // site folder holds.
    std::vector<std::string> args = {FAKE_UDISKS_PYTHON, "-I",    FAKE_UDISKS_SCRIPT, "--dir",
                                     dir_.string(),      "--log", log_file().string()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];

    // The first line is the bus address, once the service owns its name.
    FILE* out = fdopen(from_child[0], "r");
    char line[512] = {};
    if (out != nullptr && fgets(line, sizeof line, out) != nullptr) address_ = line;
    if (out != nullptr) fclose(out);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }

  ~FakeUdisks() {
    if (stdin_ >= 0) ::close(stdin_);  // the fake ends when its input closes
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    fs::remove_all(dir_);
  }
  FakeUdisks(const FakeUdisks&) = delete;
  FakeUdisks& operator=(const FakeUdisks&) = delete;

  // Empty when the fake did not start.
  const std::string& address() const { return address_; }

  // "Unmount /org/...", "PowerOff /org/..." in the order the calls came.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::ifstream in(log_file());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path log_file() const { return dir_ / "calls.log"; }

  fs::path dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string address_;
};

}  // namespace vesparo::testing
