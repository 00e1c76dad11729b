#pragma once
// The user's runtime folder: for what lives only while the user's programs run, out of
// reach of every other user.

#include <filesystem>
#include <system_error>

namespace vesparo::platform {

// Opens `folder` as a descriptor (closed by the caller) when it is a folder and not a
// link, belongs to this user and is closed to everybody else, group included; otherwise
// fails (ELOOP or ENOTDIR for a link or a file, EPERM for another user's folder, EACCES
// for one open to others) and hands out nothing.
std::error_code open_private_folder(const std::filesystem::path& folder, int& descriptor);

// Opens the runtime folder as a descriptor (closed by the caller): the folder
// XDG_RUNTIME_DIR names when it is set to an absolute path, else
// "vesparo-librarian-<uid>" in the temporary folder, made for this user alone when
// missing. It is taken only as open_private_folder takes a folder, so nothing is ever
// written where another user could read, move or plant it.
std::error_code open_runtime_folder(int& descriptor, std::filesystem::path& folder);

}  // namespace vesparo::platform
