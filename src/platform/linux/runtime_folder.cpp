#include "platform/linux/runtime_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vesparo::platform {

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::filesystem::path runtime_folder_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && std::filesystem::path(runtime).is_absolute()) return runtime;
  // No session gave one (root in a container, a login without one): a folder of this
  // user's own beside everybody else's in the shared temporary folder.
  std::error_code ignored;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(ignored);
  if (temporary.empty()) temporary = "/tmp";
  return temporary / ("vesparo-librarian-" + std::to_string(::geteuid()));
}

}  // namespace

std::error_code open_private_folder(const std::filesystem::path& folder, int& descriptor) {
  descriptor = -1;
  const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return last_error();
  // Checked on what was opened, so nothing can be swapped in between.
  struct stat status {};
  std::error_code refused;
  if (::fstat(opened, &status) != 0) {
    refused = last_error();
  } else if (status.st_uid != ::geteuid()) {
    refused = std::make_error_code(std::errc::operation_not_permitted);
  } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    refused = std::make_error_code(std::errc::permission_denied);
  }
  if (refused) {
    ::close(opened);
    return refused;
  }
  descriptor = opened;
  return {};
}

std::error_code open_runtime_folder(int& descriptor, std::filesystem::path& folder) {
  descriptor = -1;
  folder = runtime_folder_path();
  // Made for this user alone; one that exists already is checked like any other.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  return open_private_folder(folder, descriptor);
}

}  // namespace vesparo::platform
