#include "platform/process_lock.hpp"

#include "platform/linux/runtime_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

void close_descriptor(int& descriptor) {
  if (descriptor != -1) ::close(descriptor);
  descriptor = -1;
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `name` in `folder` is still the file open as `descriptor`.
bool still_named(int folder, const char* name, int descriptor) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 &&
         ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named);
}

}  // namespace

void ProcessLock::release() {
  for (Held& held : held_) {
    const int descriptor = static_cast<int>(held.handle);
    // Removed while still held, and only when the name is still this file, so that a
    // start which opened it meanwhile finds the name gone and takes a fresh file.
    if (!held.removed_on_release.empty() &&
        still_named(AT_FDCWD, held.removed_on_release.c_str(), descriptor)) {
      ::unlink(held.removed_on_release.c_str());
    }
    // Closing the descriptor ends the lock.
    ::close(descriptor);
  }
  held_.clear();
}

std::error_code ProcessLock::try_lock(const std::filesystem::path& folder,
                                      const std::filesystem::path& file_name) {
  // The folder itself is locked: its file can be deleted, replaced or renamed away, the
  // folder stays the one every start through this name opens. A data folder that is a
  // link to another is locked where it leads, as every start that goes through it is.
  int folder_descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_descriptor < 0) return last_error();
  const std::error_code folder_error = lock_descriptor(folder_descriptor);
  if (folder_error == std::errc::device_or_resource_busy) {
    close_descriptor(folder_descriptor);
    return folder_error;
  }

  // The file too, which keeps out an older program that locks only the file, and serves
  // alone where the folder takes no lock (a network file system may refuse one).
  int file_descriptor = ::openat(folder_descriptor, file_name.c_str(),
                                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  std::error_code file_error = file_descriptor < 0 ? last_error() : std::error_code();
  if (file_descriptor >= 0) file_error = lock_descriptor(file_descriptor);
  if (file_error == std::errc::device_or_resource_busy) {
    close_descriptor(file_descriptor);
    close_descriptor(folder_descriptor);
    return file_error;
  }
  if (file_error) close_descriptor(file_descriptor);
  if (folder_error) close_descriptor(folder_descriptor);
  if (folder_descriptor != -1) held_.push_back({folder_descriptor, {}});
  if (file_descriptor != -1) held_.push_back({file_descriptor, {}});
  if (folder_descriptor == -1 && file_descriptor == -1) {
    return folder_error ? folder_error : file_error;
  }
  return {};
}

std::error_code ProcessLock::try_lock_key(std::string_view key) {
  int folder = -1;
  std::filesystem::path folder_path;
  if (auto error = open_runtime_folder(folder, folder_path)) return error;
  const std::string name = "vesparo-librarian-" + std::string(key) + ".lock";
  std::error_code error = std::make_error_code(std::errc::device_or_resource_busy);
  // A holder letting go removes the file: a lock won on a file no longer under the name
  // counts for nothing, and the next try meets the name's present file. Bounded, in case
  // others keep taking and letting go all the while.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int descriptor =
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
      error = last_error();
      break;
    }
    error = lock_descriptor(descriptor);
    if (error) {
      close_descriptor(descriptor);
      break;
    }
    if (still_named(folder, name.c_str(), descriptor)) {
      held_.push_back({descriptor, folder_path / name});
      break;
    }
    close_descriptor(descriptor);
    error = std::make_error_code(std::errc::device_or_resource_busy);
  }
  close_descriptor(folder);
  return error;
}

}  // namespace vesparo::platform
