#pragma once
// A lock on a folder that one process holds for as long as it keeps it, and that the
// system lets go of when the process ends, however it ends: a killed program never
// leaves a lock behind that would keep the next one out. What is done to the lock's file
// while it is held (deleted, replaced by another, renamed away) lets no second holder in.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vesparo::platform {

class ProcessLock {
 public:
  ProcessLock() = default;
  ProcessLock(ProcessLock&& other) noexcept
      : folder_(std::exchange(other.folder_, -1)), file_(std::exchange(other.file_, -1)) {}
  ProcessLock& operator=(ProcessLock&& other) noexcept {
    if (this != &other) {
      release();
      folder_ = std::exchange(other.folder_, -1);
      file_ = std::exchange(other.file_, -1);
    }
    return *this;
  }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock() { release(); }

  // Takes the lock on `folder`, with its file `file_name` (created when missing),
  // without waiting: while another process holds either, fails with
  // std::errc::device_or_resource_busy. A link at the file's name is refused, never
  // followed.
  std::error_code try_lock(const std::filesystem::path& folder,
                           const std::filesystem::path& file_name);

  bool held() const { return folder_ != -1 || file_ != -1; }

 private:
  void release();
  // Descriptors here, HANDLEs on Windows; -1 when not held. Windows holds the file alone.
  std::intptr_t folder_ = -1;
  std::intptr_t file_ = -1;
};

}  // namespace vesparo::platform
