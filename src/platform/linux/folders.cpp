#include "platform/folders.hpp"

#include "base/utf8_text.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace vesparo::platform {

namespace {

std::optional<std::string> non_empty_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Used when HOME is unset, as other desktop programs do.
std::optional<std::string> home_from_password_database() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

std::error_code last_error() {
  return {errno, std::generic_category()};
}

}  // namespace

std::error_code close_folder_to_others(const std::filesystem::path& folder, bool& open_to_others) {
  open_to_others = false;
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    // A link is where the user put the folder on purpose. With O_DIRECTORY the system
    // answers a link with ENOTDIR, as it does a plain file.
    const std::error_code error = last_error();
    struct stat named {};
    const bool maybe_link =
        error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory;
    if (maybe_link && ::lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
      return {};
    }
    return error;
  }
  struct stat status {};
  std::error_code error;
  if (::fstat(descriptor, &status) != 0) {
    error = last_error();
  } else if (status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    open_to_others = true;
    if (::fchmod(descriptor, status.st_mode & S_IRWXU) != 0) error = last_error();
  }
  ::close(descriptor);
  return error;
}

std::error_code make_private_folder(const std::filesystem::path& folder) {
  // Each missing folder on the way down is made with the mode asked for, which
  // create_directories cannot do.
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  }
  return {};
}

Result<std::filesystem::path> application_data_dir() {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  std::optional<std::string> data_home = non_empty_environment("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data_home && std::filesystem::path(*data_home).is_absolute()) {
    base = *data_home;
  } else {
    std::optional<std::string> home = non_empty_environment("HOME");
    if (!home) home = home_from_password_database();
    if (!home) return fail("unknown path");
    base = std::filesystem::path(*home) / ".local" / "share";
  }
  return base / APPLICATION_IDENTIFIER;
}

std::optional<std::filesystem::path> downloads_dir() {
  // An empty HOME would turn "HOME/Downloads" into a folder relative to wherever the
  // program was started.
  std::optional<std::string> home = non_empty_environment("HOME");
  if (!home || !is_valid_utf8(*home)) return std::nullopt;
  return std::filesystem::path(*home) / "Downloads";
}

}  // namespace vesparo::platform
