#include "platform/process_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vesparo::platform {

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

// An open-file lock belongs to this one descriptor: no other of the process's opens of
// the same file can drop it, and it is gone once the descriptor closes.
std::error_code lock_descriptor(int descriptor) {
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return {};
  if (errno == EWOULDBLOCK) return std::make_error_code(std::errc::device_or_resource_busy);
  return last_error();
}

void close_descriptor(std::intptr_t& descriptor) {
  if (descriptor != -1) ::close(static_cast<int>(descriptor));
  descriptor = -1;
}

}  // namespace

void ProcessLock::release() {
  // Closing the descriptors ends the lock.
  close_descriptor(folder_);
  close_descriptor(file_);
}

std::error_code ProcessLock::try_lock(const std::filesystem::path& folder,
                                      const std::filesystem::path& file_name) {
  release();
  // The folder itself is what is locked: its file can be deleted, replaced or renamed
  // away, the folder stays the one every start opens. A data folder that is a link to
  // another is locked where it leads, as every start that goes through it is.
  const int folder_descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_descriptor < 0) return last_error();
  folder_ = folder_descriptor;
  const std::error_code folder_error = lock_descriptor(folder_descriptor);
  if (folder_error == std::errc::device_or_resource_busy) {
    release();
    return folder_error;
  }

  // The file too, which keeps out an older program that locks only the file, and serves
  // alone where the folder takes no lock (a network file system may refuse one).
  const int file_descriptor = ::openat(folder_descriptor, file_name.c_str(),
                                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  std::error_code file_error = file_descriptor < 0 ? last_error() : std::error_code();
  if (file_descriptor >= 0) {
    file_ = file_descriptor;
    file_error = lock_descriptor(file_descriptor);
  }
  if (file_error == std::errc::device_or_resource_busy) {
    release();
    return file_error;
  }
  if (file_error) close_descriptor(file_);
  if (folder_error) close_descriptor(folder_);
  if (!held()) return folder_error ? folder_error : file_error;
  return {};
}

}  // namespace vesparo::platform
