#pragma once
// Where the user's folders are on this platform.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

namespace vesparo::platform {

// The identifier that names this program's own data folder.
inline constexpr const char* APPLICATION_IDENTIFIER = "com.tornwick.vesparo-librarian";

// The per-user folder that holds this program's data (under the XDG data folder on
// Linux, the roaming application-data folder on Windows). Nothing is created; fails
// with "unknown path" when the user's data folder cannot be found.
Result<std::filesystem::path> application_data_dir();

// Makes `folder`, and every missing folder above it, for this user alone (0700 on Linux,
// whatever the umask; on Windows the access the user's profile gives the folders in
// it). Folders that exist already are left as they are.
std::error_code make_private_folder(const std::filesystem::path& folder);

// Closes `folder` to everybody else when it is a folder of this user's that is open to
// its group or others; `open_to_others` tells whether it was found so, the error whether
// it could not be opened or not be closed. A link there is left as it is, as is any
// folder on Windows.
std::error_code close_folder_to_others(const std::filesystem::path& folder, bool& open_to_others);

// The user's Downloads folder, found anew at every call: "Downloads" in the home folder
// that HOME names on Linux, the Downloads known folder on Windows (wherever the user
// moved it). Nothing when it cannot be found, or when its name is not valid text.
// Whether the folder exists is the caller's concern; nothing is created.
std::optional<std::filesystem::path> downloads_dir();

}  // namespace vesparo::platform
