#pragma once
// The program's data folder holds the user's presets, copies and locks: only the user
// may read it, or hold its locks.

#include <filesystem>
#include <system_error>

namespace vesparo {

// Makes `data_dir` and whatever folders above it are missing for this user alone, as a
// start does before it locks the folder. A data folder of this user's that an earlier
// version left open to others is closed to them, and the log says so.
std::error_code make_data_folder(const std::filesystem::path& data_dir);

}  // namespace vesparo
