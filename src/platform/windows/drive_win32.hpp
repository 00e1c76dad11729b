#pragma once
// The Win32 pieces that finding and ejecting the pedal's drive share.

#include "base/result.hpp"
#include "platform/windows/win32_text.hpp"

#include <windows.h>

#include <string>
#include <string_view>

namespace vesparo::platform {

// "{} failed (Win32 error {})" with GetLastError's value; call it right after the
// failed call, before anything else can change that value.
Failure win32_error(std::string_view step);
Failure win32_error(std::string_view step, DWORD code);

// CreateFileW for device queries or volume work; the caller owns and closes the handle.
Result<HANDLE> open_volume(const std::string& path, DWORD access);
HANDLE open_volume_or_invalid(const wchar_t* path, DWORD access);

// Whether the file system under root ("E:\") answers at all.
bool volume_is_readable(const std::string& root);

// While it lives, a volume that is not ready (a card reader without a card, a pedal
// going away) fails the calls on this thread instead of showing a modal "insert a
// disk" box; the thread's earlier mode comes back afterwards.
class CriticalErrorBoxesSuppressed {
 public:
  CriticalErrorBoxesSuppressed();
  ~CriticalErrorBoxesSuppressed();
  CriticalErrorBoxesSuppressed(const CriticalErrorBoxesSuppressed&) = delete;
  CriticalErrorBoxesSuppressed& operator=(const CriticalErrorBoxesSuppressed&) = delete;

 private:
  DWORD previous_ = 0;
};

// "E:\" for drive letter E.
std::string drive_root(char letter);

}  // namespace vesparo::platform
