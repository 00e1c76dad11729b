#pragma once
// Renaming as Windows does it safely: through an open handle, flushed, and past the
// indexers, scanners and backup agents that keep files open for a moment.

#include <windows.h>

#include <string>
#include <system_error>

namespace vesparo::platform {

// Gives the file or folder open as `file` (opened with DELETE access) the name `target`
// (in the form win32_path gives), replacing a file there when `replace` is set, and
// flushes the handle so the new name is committed when this returns (where the handle
// may be flushed). Errors that another program's brief hold explains are retried for a
// short while; a file another program holds open with delete sharing is replaced all
// the same, and nothing is left beside it once that program lets it go.
std::error_code rename_open_file(HANDLE file, const std::wstring& target, bool replace);

// Opens `source` (a file, a folder or a link itself, never what a link names) for
// renaming and renames it as rename_open_file does.
std::error_code rename_path(const std::wstring& source, const std::wstring& target, bool replace);

// Deletes the file `path` (a link itself, never what it names) so that its name is free
// at once where the system allows; a folder is refused.
std::error_code delete_path(const std::wstring& path);

}  // namespace vesparo::platform
