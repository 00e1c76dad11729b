#include "platform/windows/win32_files.hpp"

namespace vesparo::platform {

std::error_code file_error(DWORD code) {
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return {static_cast<int>(code), std::system_category()};
}

std::error_code last_file_error() {
  return file_error(GetLastError());
}

bool is_reparse_point(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool names_reparse_point(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::error_code create_or_truncate(const std::wstring& path, DWORD flags, HANDLE& opened) {
  // CREATE_ALWAYS would follow a link and empty its target; the link is opened itself
  // and looked at before anything is changed.
  if (names_reparse_point(path))
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  HANDLE handle = CreateFileW(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_file_error();
  if (is_reparse_point(handle)) {
    CloseHandle(handle);
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  }
  if (!SetEndOfFile(handle)) {
    std::error_code error = last_file_error();
    CloseHandle(handle);
    return error;
  }
  opened = handle;
  return {};
}

}  // namespace vesparo::platform
