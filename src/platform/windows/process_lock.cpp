#include "platform/process_lock.hpp"

#include "platform/windows/win32_files.hpp"
#include "platform/windows/win32_paths.hpp"

#include <windows.h>

#include <string>

namespace vesparo::platform {

namespace {

HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

}  // namespace

void ProcessLock::release() {
  // Closing the handle ends the lock.
  if (file_ != -1) CloseHandle(as_handle(file_));
  file_ = -1;
}

std::error_code ProcessLock::try_lock(const std::filesystem::path& folder,
                                      const std::filesystem::path& file_name) {
  release();
  std::wstring name;
  if (auto error = win32_path(folder / file_name, name)) return error;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Others may open the file (to try the lock themselves), but while this handle is open
  // nobody can delete it, rename it away or put another in its place: every later start
  // meets this very file and its held byte range.
  if (auto error = open_unlinked(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, file, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
    return error;
  }
  OVERLAPPED start{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
      return std::make_error_code(std::errc::device_or_resource_busy);
    }
    return file_error(code);
  }
  file_ = reinterpret_cast<std::intptr_t>(file);
  return {};
}

}  // namespace vesparo::platform
