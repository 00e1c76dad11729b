#pragma once
// The simulated pedal as its own program (pedalsim --dir DIR), ended by its own pid.

#include "support/child_process.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vesparo::testing {

namespace fs = std::filesystem;

class PedalsimProcess {
 public:
  // Starts `program` on `dir` with the further `options` (such as "--storage") and
  // waits for its "pedalsim ready on DIR" line, which it prints once the sockets accept.
  PedalsimProcess(const fs::path& program, const fs::path& dir,
                  const std::vector<std::string>& options = {})
      : process_(arguments(program, dir, options)) {
    // Only a guard against a pedal that never comes up.
    const auto line = process_.read_line(std::chrono::seconds(20));
    ready_ = process_.started() && line && line->rfind("pedalsim ready on ", 0) == 0;
  }

  PedalsimProcess(const PedalsimProcess&) = delete;
  PedalsimProcess& operator=(const PedalsimProcess&) = delete;

  ~PedalsimProcess() { process_.terminate(); }

  bool ready() const { return ready_; }

 private:
  static std::vector<std::string> arguments(const fs::path& program, const fs::path& dir,
                                            const std::vector<std::string>& options) {
    std::vector<std::string> words = {program.string(), "--dir", dir.string()};
    words.insert(words.end(), options.begin(), options.end());
    return words;
  }

  ChildProcess process_;
  bool ready_ = false;
};

}  // namespace vesparo::testing
