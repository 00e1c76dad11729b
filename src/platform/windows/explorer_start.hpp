#pragma once
// Starting the system's own file manager on a folder.

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace vesparo::platform {

// Starts explorer.exe from the Windows folder, by its full path, on `folder`, and gives
// the started process's handle in `process` (the caller closes it). A program named
// explorer.exe in the current folder or beside this program is never run.
std::error_code start_explorer(const std::filesystem::path& folder, HANDLE& process);

}  // namespace vesparo::platform
