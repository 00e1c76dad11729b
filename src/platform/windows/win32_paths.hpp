#pragma once
// Paths as the file functions of Windows take them.

#include <filesystem>
#include <string>
#include <system_error>

namespace vesparo::platform {

// The absolute form of `path` with the "\\?\" prefix, so that paths longer than the old
// 260-unit limit work and no name is taken for a device. Because that prefix also
// switches off Windows' own checks, every component is tested here: a name Windows
// reserves for a device (CON, NUL.wav, COM1 ...), a character it refuses (<>:"|?*, the
// control characters) or a name ending in a dot or a space fails with
// ERROR_INVALID_NAME, and nothing is opened.
std::error_code win32_path(const std::filesystem::path& path, std::wstring& out);

// ERROR_INVALID_NAME when a component of `path` is a name Windows refuses or keeps
// for a device; nothing otherwise.
std::error_code check_windows_names(const std::filesystem::path& path);

}  // namespace vesparo::platform
