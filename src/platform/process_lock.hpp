#pragma once
// Locks that one process holds for as long as it keeps them, and that the system lets go
// of when the process ends, however it ends: a killed program never leaves a lock behind
// that would keep the next one out. What is done to a lock's file while it is held
// (deleted, replaced by another, renamed away) lets no second holder in.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vesparo::platform {

class ProcessLock {
 public:
  ProcessLock() = default;
  ProcessLock(ProcessLock&& other) noexcept : held_(std::exchange(other.held_, {})) {}
  ProcessLock& operator=(ProcessLock&& other) noexcept {
    if (this != &other) {
      release();
      held_ = std::exchange(other.held_, {});
    }
    return *this;
  }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock() { release(); }

  // Adds the lock on `folder`, with its file `file_name` (created when missing), without
  // waiting: while another process holds either, fails with
  // std::errc::device_or_resource_busy and adds nothing. A link at the file's name is
  // refused, never followed.
  std::error_code try_lock(const std::filesystem::path& folder,
                           const std::filesystem::path& file_name);

  // Adds a lock known by `key` (ASCII letters and digits) alone, which every process of
  // this user meets, kept where no folder the user works with can take it along: a file
  // in the user's runtime folder on Linux, a named object of the session on Windows.
  // Fails like try_lock while another process holds it. Where no safe place for it can
  // be found (a runtime folder that is a link, another user's or open to others) it
  // fails with that folder's error and adds nothing.
  std::error_code try_lock_key(std::string_view key);

  bool held() const { return !held_.empty(); }

 private:
  // A descriptor here, a HANDLE on Windows, and the file to remove when it is let go.
  struct Held {
    std::intptr_t handle = -1;
    std::filesystem::path removed_on_release;
  };
  void release();
  std::vector<Held> held_;
};

}  // namespace vesparo::platform
