#include "platform/process_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vesparo::platform {

void ProcessLock::release() {
  // Closing the descriptor ends the lock.
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::error_code ProcessLock::try_lock(const std::filesystem::path& path) {
  release();
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return {errno, std::generic_category()};
  // An open-file lock belongs to this one descriptor: no other of the process's opens
  // of the file can drop it, and it is gone once the descriptor closes.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return std::make_error_code(std::errc::device_or_resource_busy);
    return {error, std::generic_category()};
  }
  handle_ = descriptor;
  return {};
}

}  // namespace vesparo::platform
