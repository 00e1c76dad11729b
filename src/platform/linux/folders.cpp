#include "platform/folders.hpp"

#include "base/utf8_text.hpp"

#include <pwd.h>
#include <unistd.h>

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

}  // namespace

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
