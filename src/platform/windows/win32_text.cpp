/*
 * Converts between the UTF-8 used inside the program and the UTF-16 that Win32 calls take; each
 * direction makes one call to measure the output and a second to fill a buffer of exactly that
 * size.
 */
#include "platform/windows/win32_text.hpp"

#include <windows.h>

namespace vesparo::platform {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // With an explicit input length the text needs no NUL, and the count covers only these
  // characters; the call without a buffer only measures.
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace vesparo::platform
