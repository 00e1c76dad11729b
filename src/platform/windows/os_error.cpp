/*
 * Turns a std::error_code into one line ending in "(os error N)". System-category codes, and the
 * generic codes in the table, are shown with the Windows system message for that number; any other
 * code keeps its own message and value.
 */
#include "platform/os_error.hpp"

#include "platform/windows/win32_text.hpp"

#include <windows.h>

#include <fmt/format.h>

#include <array>
#include <utility>

namespace vesparo::platform {

namespace {

// Newer than the MinGW headers.
constexpr DWORD ERROR_DIRECTORY_NOT_SUPPORTED = 336;
constexpr DWORD ERROR_STOPPED_ON_SYMLINK = 681;

// The codes this program makes itself, as the Windows errors that say the same, so
// that every text reads as the system's own.
DWORD as_windows_error(const std::error_code& error) {
  // A system-category value is already a Windows error number.
  if (error.category() == std::system_category()) return static_cast<DWORD>(error.value());
  static constexpr std::array<std::pair<std::errc, DWORD>, 10> same = {{
      {std::errc::file_exists, ERROR_FILE_EXISTS},
      {std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND},
      {std::errc::is_a_directory, ERROR_DIRECTORY_NOT_SUPPORTED},
      {std::errc::not_a_directory, ERROR_DIRECTORY},
      {std::errc::invalid_argument, ERROR_INVALID_PARAMETER},
      {std::errc::io_error, ERROR_IO_DEVICE},
      {std::errc::file_too_large, ERROR_FILE_TOO_LARGE},
      {std::errc::too_many_symbolic_link_levels, ERROR_STOPPED_ON_SYMLINK},
      {std::errc::directory_not_empty, ERROR_DIR_NOT_EMPTY},
      {std::errc::permission_denied, ERROR_ACCESS_DENIED},
  }};
  // Matched through the categories' equivalence, so a generic errc::file_exists code yields
  // ERROR_FILE_EXISTS.
  for (const auto& [code, windows] : same)
    if (error == code) return windows;
  // Zero sends the caller to the code's own message; a system-category zero takes that path too.
  return 0;
}

// FormatMessageW's text without its closing line break; empty when it has none.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer),
      0, nullptr);
  if (length == 0 || buffer == nullptr) return std::string();
  std::wstring_view text(buffer, length);
  // Trailing line breaks and spaces are cut, so "text.\r\n" becomes "text.".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.remove_suffix(1);
  // Converted before LocalFree, since text still views the buffer.
  std::string message = to_utf8(text);
  LocalFree(buffer);
  return message;
}

}  // namespace

std::string os_error_text(const std::error_code& error) {
  const DWORD code = as_windows_error(error);
  if (code == 0) return fmt::format("{} (os error {})", error.message(), error.value());
  std::string message = system_message(code);
  // A number the system has no text for still yields a line naming it.
  if (message.empty()) message = fmt::format("Unknown error {}", static_cast<unsigned long>(code));
  return fmt::format("{} (os error {})", message, static_cast<unsigned long>(code));
}

}  // namespace vesparo::platform
