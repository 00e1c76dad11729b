#pragma once
// A lock on a file that one process holds for as long as it keeps it, and that the
// system lets go of when the process ends, however it ends: a killed program never
// leaves a lock behind that would keep the next one out.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vesparo::platform {

class ProcessLock {
 public:
  ProcessLock() = default;
  ProcessLock(ProcessLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  ProcessLock& operator=(ProcessLock&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock() { release(); }

  // Takes the lock on `path`, creating the file when missing, without waiting: while
  // another process holds it, fails with std::errc::device_or_resource_busy. A link at
  // `path` is refused, never followed.
  std::error_code try_lock(const std::filesystem::path& path);

  bool held() const { return handle_ != -1; }

 private:
  void release();
  // A descriptor here, a HANDLE on Windows; -1 when not held.
  std::intptr_t handle_ = -1;
};

}  // namespace vesparo::platform
