#include "platform/windows/win32_rename.hpp"

#include "platform/windows/win32_files.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vesparo::platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD RENAME_REPLACE_IF_EXISTS = 0x1;
constexpr DWORD RENAME_POSIX_SEMANTICS = 0x2;
constexpr DWORD DISPOSITION_DELETE = 0x1;
constexpr DWORD DISPOSITION_POSIX_SEMANTICS = 0x2;
// Newer than what the MinGW headers declare by default.
constexpr auto RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr auto DISPOSITION_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
// Waits between attempts, doubled each time: about a second in all.
constexpr int RETRIES = 8;
constexpr DWORD FIRST_WAIT_MS = 4;

// What another program holding the file for a moment answers with.
bool is_transient(DWORD code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
         code == ERROR_LOCK_VIOLATION;
}

// How a system or file system (FAT, network shares, Wine) turns down a newer
// information class or flag it does not know.
bool is_refused_form(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION;
}

// The rename record takes the system's own path form: "\??\" where win32_path writes
// "\\?\".
std::wstring object_path(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\")) return L"\\??\\" + path.substr(4);
  return path;
}

DWORD set_name(HANDLE file, const std::wstring& target, DWORD flags,
               FILE_INFO_BY_HANDLE_CLASS kind) {
  const std::wstring name = object_path(target);
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> record(offsetof(FILE_RENAME_INFO, FileName) + name_bytes +
                                   sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
  // The flags share their place with the older record's replace-if-exists byte.
  std::memcpy(record.data(), &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, name.data(), name_bytes);
  return SetFileInformationByHandle(file, kind, info, static_cast<DWORD>(record.size()))
             ? ERROR_SUCCESS
             : GetLastError();
}

// Removes the name as soon as the system allows: at once with POSIX semantics, when the
// last program lets go of the file otherwise.
DWORD mark_deleted(HANDLE file) {
  DWORD posix = DISPOSITION_DELETE | DISPOSITION_POSIX_SEMANTICS;
  if (SetFileInformationByHandle(file, DISPOSITION_INFO_EX, &posix, sizeof posix))
    return ERROR_SUCCESS;
  FILE_DISPOSITION_INFO classic{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &classic, sizeof classic)
             ? ERROR_SUCCESS
             : GetLastError();
}

std::wstring folder_of(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\'));
}

// Without POSIX semantics a file another program holds open, even with delete sharing,
// cannot be renamed over, but it can be renamed: it moves aside under a temporary name
// (one the leftover sweep knows), the new file takes its place, and the old one goes
// once its holder lets it go.
DWORD replace_held_file(HANDLE file, const std::wstring& target) {
  HANDLE held = CreateFileW(target.c_str(), DELETE | SYNCHRONIZE, SHARE_ALL, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (held == INVALID_HANDLE_VALUE) return GetLastError();
  const std::wstring aside = folder_of(target) + L"\\.vesparo-" + random_suffix() + L".tmp";
  DWORD code = set_name(held, aside, 0, FileRenameInfo);
  if (code == ERROR_SUCCESS) {
    code = set_name(file, target, RENAME_REPLACE_IF_EXISTS, FileRenameInfo);
    if (code == ERROR_SUCCESS)
      mark_deleted(held);
    else
      set_name(held, target, 0, FileRenameInfo);
  }
  CloseHandle(held);
  return code;
}

DWORD rename_once(HANDLE file, const std::wstring& target, bool replace) {
  DWORD code =
      set_name(file, target, RENAME_POSIX_SEMANTICS | (replace ? RENAME_REPLACE_IF_EXISTS : 0),
               RENAME_INFO_EX);
  if (!is_refused_form(code)) return code;
  code = set_name(file, target, replace ? RENAME_REPLACE_IF_EXISTS : 0, FileRenameInfo);
  if (code == ERROR_ACCESS_DENIED && replace) code = replace_held_file(file, target);
  return code;
}

}  // namespace

std::error_code rename_open_file(HANDLE file, const std::wstring& target, bool replace) {
  DWORD wait = FIRST_WAIT_MS;
  DWORD code = rename_once(file, target, replace);
  for (int retry = 0; retry < RETRIES && is_transient(code); ++retry, wait *= 2) {
    Sleep(wait);
    code = rename_once(file, target, replace);
  }
  if (code != ERROR_SUCCESS) return file_error(code);
  // A same-volume rename returns before the file system has committed it; the flush of
  // the renamed file's own handle commits it. Only a power loss on real Windows shows
  // the difference. A handle without write access cannot be flushed: the caller then
  // flushes the folder.
  FlushFileBuffers(file);
  return {};
}

std::error_code rename_path(const std::wstring& source, const std::wstring& target, bool replace) {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD wait = FIRST_WAIT_MS;
  for (int attempt = 0;; ++attempt, wait *= 2) {
    if (auto error = open_itself(source, DELETE | SYNCHRONIZE, FILE_FLAG_BACKUP_SEMANTICS, file)) {
      if (attempt < RETRIES && is_transient(static_cast<DWORD>(error.value())) &&
          error.category() == std::system_category()) {
        Sleep(wait);
        continue;
      }
      return error;
    }
    break;
  }
  std::error_code error = rename_open_file(file, target, replace);
  CloseHandle(file);
  return error;
}

std::error_code delete_path(const std::wstring& path) {
  HANDLE file = INVALID_HANDLE_VALUE;
  if (auto error = open_itself(path, DELETE | SYNCHRONIZE, 0, file)) return error;
  const DWORD code = mark_deleted(file);
  CloseHandle(file);
  return code == ERROR_SUCCESS ? std::error_code() : file_error(code);
}

}  // namespace vesparo::platform
