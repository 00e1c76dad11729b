#pragma once
// What the Windows file functions of this layer share: their error codes and opening a
// file for writing without going through a link.

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace vesparo::platform {

// GetLastError's value as an error code; "exists" comes as std::errc::file_exists, as
// the callers compare it on every platform.
std::error_code last_file_error();
std::error_code file_error(DWORD code);

// Opens `path` for writing with `flags`, creating it or emptying it when it exists; a
// link or junction at `path` is refused with std::errc::too_many_symbolic_link_levels
// and left as it is. `path` is in the form win32_path gives.
std::error_code create_or_truncate(const std::wstring& path, DWORD flags, HANDLE& opened);

// Whether the handle's file is a link or junction itself (opened without following it).
bool is_reparse_point(HANDLE handle);
// Whether the name `path` is a link or junction. Wine tells this only by the name, not
// by a handle opened on the link, so both are asked.
bool names_reparse_point(const std::wstring& path);

}  // namespace vesparo::platform
