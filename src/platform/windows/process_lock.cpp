#include "platform/process_lock.hpp"

#include "platform/windows/win32_files.hpp"
#include "platform/windows/win32_paths.hpp"
#include "platform/windows/win32_text.hpp"

#include <windows.h>

#include <string>

namespace vesparo::platform {

namespace {

HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::intptr_t as_value(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

std::error_code busy() {
  return std::make_error_code(std::errc::device_or_resource_busy);
}

}  // namespace

void ProcessLock::release() {
  // Closing the handle ends the lock; nothing of it is left on disk to remove.
  for (const Held& held : held_) CloseHandle(as_handle(held.handle));
  held_.clear();
}

std::error_code ProcessLock::try_lock(const std::filesystem::path& folder,
                                      const std::filesystem::path& file_name) {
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
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return busy();
    return file_error(code);
  }
  held_.push_back({as_value(file), {}});
  return {};
}

std::error_code ProcessLock::try_lock_key(std::string_view key) {
  // A named object lives while any handle to it is open and belongs to no folder: nothing
  // done on disk can take it away or put another in its place.
  const std::wstring name = L"Local\\vesparo-librarian-" + to_wide(key);
  HANDLE object = CreateMutexW(nullptr, FALSE, name.c_str());
  if (object == nullptr) return file_error(GetLastError());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(object);
    return busy();
  }
  held_.push_back({as_value(object), {}});
  return {};
}

}  // namespace vesparo::platform
