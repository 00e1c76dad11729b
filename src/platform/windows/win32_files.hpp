#pragma once
// What the Windows file functions of this layer share: their error codes and opening a
// file without going through a link.

#include <windows.h>

#include <string>
#include <system_error>

namespace vesparo::platform {

// GetLastError's value as an error code; "exists" comes as std::errc::file_exists, as
// the callers compare it on every platform.
std::error_code last_file_error();
std::error_code file_error(DWORD code);

// Sixteen random hexadecimal digits, for names nobody else picks.
std::wstring random_suffix();

// CreateFileW on `path` (in the form win32_path gives) that never goes through a link or
// junction at `path` itself: one is refused with std::errc::too_many_symbolic_link_levels
// and left as it is. Other reparse points, such as files a cloud service keeps, are
// opened as the files they are. Others may read, write and delete the file meanwhile
// unless `share` says less.
std::error_code open_unlinked(const std::wstring& path, DWORD access, DWORD disposition,
                              DWORD flags, HANDLE& opened,
                              DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

// Opens the name `path` itself for `access`: a link or junction there is opened as the
// link, never as what it names.
std::error_code open_itself(const std::wstring& path, DWORD access, DWORD flags, HANDLE& opened);

// Opens `path` for writing with `flags`, creating it or emptying it when it exists; a
// link or junction at `path` is refused as open_unlinked refuses it.
std::error_code create_or_truncate(const std::wstring& path, DWORD flags, HANDLE& opened);

}  // namespace vesparo::platform
