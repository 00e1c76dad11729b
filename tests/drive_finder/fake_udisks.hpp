#pragma once
// fake_udisks.py as a child process: a private message bus with a stand-in udisks2.

#include "drive_tree.hpp"
#include "support/child_process.hpp"

#include <fstream>
#include <string>
#include <vector>

namespace vesparo::testing {

class FakeUdisks {
 public:
  // `options` are fake_udisks.py's own (--unmount, --power-off, --remove-on-power-off).
  explicit FakeUdisks(std::vector<std::string> options)
      : dir_(make_temporary_folder("vesparo-bus")),
        // Isolated (-I): the system's own modules only, whatever PYTHONPATH or a user's
        // site folder holds. The fake ends when its input closes.
        process_(arguments(dir_, log_file(), std::move(options)),
                 ChildOptions{Stream::piped(), Stream::piped(), Stream::inherited(), false, {}}) {
    // The first line is the bus address, once the service owns its name.
    address_ = process_.read_line().value_or("");
  }

  ~FakeUdisks() {
    process_.wait();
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
  static std::vector<std::string> arguments(const fs::path& dir, const fs::path& log,
                                            std::vector<std::string> options) {
    std::vector<std::string> args = {FAKE_UDISKS_PYTHON, "-I",    FAKE_UDISKS_SCRIPT, "--dir",
                                     dir.string(),       "--log", log.string()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }

  fs::path log_file() const { return dir_ / "calls.log"; }

  fs::path dir_;
  ChildProcess process_;
  std::string address_;
};

}  // namespace vesparo::testing
