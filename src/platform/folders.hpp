#pragma once
// Where the user's folders are on this platform.

#include "base/result.hpp"

#include <filesystem>
#include <optional>

namespace vesparo::platform {

// The identifier that names this program's own data folder.
inline constexpr const char* APPLICATION_IDENTIFIER = "com.tornwick.vesparo-librarian";

// The per-user folder that holds this program's data (under the XDG data folder on
// Linux, the roaming application-data folder on Windows). Nothing is created; fails
// with "unknown path" when the user's data folder cannot be found.
Result<std::filesystem::path> application_data_dir();

// The user's Downloads folder, found anew at every call: "Downloads" in the home folder
// that HOME names on Linux, the Downloads known folder on Windows (wherever the user
// moved it). Nothing when it cannot be found, or when its name is not valid text.
// Whether the folder exists is the caller's concern; nothing is created.
std::optional<std::filesystem::path> downloads_dir();

}  // namespace vesparo::platform
