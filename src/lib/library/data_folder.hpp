#pragma once
// The program's data folder holds the user's presets, copies and locks: only the user
// may read it, or hold its locks.

#include "platform/folders.hpp"

#include <filesystem>
#include <system_error>

namespace vesparo {

// What closes a folder to others, as platform::close_folder_to_others does; tests put a
// file system that refuses the change in its place.
using CloseFolderToOthers = std::error_code (*)(const std::filesystem::path& folder,
                                                bool& open_to_others);

// Makes `data_dir` and whatever folders above it are missing for this user alone, as a
// start does before it locks the folder. A data folder of this user's that an earlier
// version left open to others is closed to them, and the log says so; where the file
// system refuses that, the log says so too and the folder serves as it is. Fails only
// when the folder cannot be made or opened.
std::error_code make_data_folder(
    const std::filesystem::path& data_dir,
    CloseFolderToOthers close_to_others = platform::close_folder_to_others);

}  // namespace vesparo
