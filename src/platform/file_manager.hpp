#pragma once
// Showing a folder to the user in the desktop's file manager.

#include "base/result.hpp"

#include <filesystem>

namespace vesparo::platform {

// The program that shows a folder: "xdg-open" on Linux, "explorer" on Windows.
const char* file_manager_program();

// Starts the file manager on `folder` and returns at once; the folder is passed as one
// argument, never through a shell. Whether the folder exists is the file manager's
// concern. Fails with "{} failed: {}" naming the program and the system's reason
// when it cannot be started.
Result<void> reveal_in_file_manager(const std::filesystem::path& folder);

}  // namespace vesparo::platform
