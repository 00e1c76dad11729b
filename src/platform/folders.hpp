#pragma once
// Where the user's folders are on this platform.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace vesparo::platform {

// The identifier that names this program's own data folder.
inline constexpr const char* APPLICATION_IDENTIFIER = "com.tornwick.vesparo-librarian";

// The per-user folder that holds this program's data (under the XDG data folder on
// Linux, the roaming application-data folder on Windows). Nothing is created; fails
// with "unknown path" when the user's data folder cannot be found.
Result<std::filesystem::path> application_data_dir();

// The home folder as the environment names it at this moment (HOME), or nothing when
// that is not set or empty. The raw bytes on Linux, UTF-8 on Windows: whether they are
// valid text is the caller's concern.
std::optional<std::string> home_dir_from_environment();

}  // namespace vesparo::platform
