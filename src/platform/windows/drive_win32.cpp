/*
 * Wraps the Win32 calls the drive code shares, turning failed calls into Failure values that carry
 * the error code and scoping the thread's error mode around volume probes.
 */
#include "platform/windows/drive_win32.hpp"

namespace vesparo::platform {

Failure win32_error(std::string_view step) {
  return win32_error(step, GetLastError());
}

Failure win32_error(std::string_view step, DWORD code) {
  return fail("{} failed (Win32 error {})", step, static_cast<unsigned long>(code));
}

HANDLE open_volume_or_invalid(const wchar_t* path, DWORD access) {
  // Both sharing flags let the open succeed while others hold the volume open; OPEN_EXISTING never
  // creates anything.
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

Result<HANDLE> open_volume(const std::string& path, DWORD access) {
  const std::wstring wide = to_wide(path);
  HANDLE handle = open_volume_or_invalid(wide.c_str(), access);
  if (handle != INVALID_HANDLE_VALUE) return handle;
  // Taken before the step's text is built, which may allocate.
  const DWORD code = GetLastError();
  return win32_error("open " + path, code);
}

bool volume_is_readable(const std::string& root) {
  const std::wstring wide = to_wide(root);
  wchar_t volume_name[64] = {};
  wchar_t file_system_name[32] = {};
  // The name buffers are only filled and then dropped; whether the call succeeds is the whole
  // answer.
  return GetVolumeInformationW(wide.c_str(), volume_name, 64, nullptr, nullptr, nullptr,
                               file_system_name, 32) != FALSE;
}

CriticalErrorBoxesSuppressed::CriticalErrorBoxesSuppressed() : previous_(GetThreadErrorMode()) {
  // ORing keeps the thread's other flags; the destructor puts back exactly the saved mode.
  SetThreadErrorMode(previous_ | SEM_FAILCRITICALERRORS, nullptr);
}

CriticalErrorBoxesSuppressed::~CriticalErrorBoxesSuppressed() {
  SetThreadErrorMode(previous_, nullptr);
}

std::string drive_root(char letter) {
  return std::string{letter, ':', '\\'};
}

}  // namespace vesparo::platform
