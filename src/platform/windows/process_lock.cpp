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
  if (handle_ != -1) CloseHandle(as_handle(handle_));
  handle_ = -1;
}

std::error_code ProcessLock::try_lock(const std::filesystem::path& path) {
  release();
  std::wstring name;
  if (auto error = win32_path(path, name)) return error;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Others may open the file (to try the lock themselves); only the byte range is held.
  if (auto error = open_unlinked(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, file)) {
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
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return {};
}

}  // namespace vesparo::platform
