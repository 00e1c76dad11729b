#include "platform/windows/win32_files.hpp"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstdint>
#include <optional>
#include <random>

namespace vesparo::platform {

namespace {

// Reading, writing and deleting stay open to others, as the file manager expects.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code link_refused() {
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// Links and junctions are the reparse points that name another file.
bool is_link_tag(DWORD tag) {
  return IsReparseTagNameSurrogate(tag) != 0;
}

// The reparse tag of the handle's file, nothing when it is none. A system that cannot
// tell the tag gets every reparse point taken for a link.
std::optional<DWORD> reparse_tag(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return std::nullopt;
    return info.ReparseTag;
  }
  BY_HANDLE_FILE_INFORMATION fallback{};
  if (GetFileInformationByHandle(handle, &fallback) &&
      (fallback.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return IO_REPARSE_TAG_SYMLINK;
  return std::nullopt;
}

// Whether the name `path` is a link or junction. Wine tells this only by the name, not by
// a handle opened on the link, so both are asked.
bool names_link(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  // dwReserved0 holds the reparse tag of a reparse point.
  return is_link_tag(found.dwReserved0);
}

// CreateFileW on the name itself. Some network and third-party file system drivers
// refuse FILE_FLAG_OPEN_REPARSE_POINT with "invalid parameter" (only real Windows shows
// it); they keep no links, and the name was found to be none, so it is opened without.
HANDLE create_itself(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags,
                     DWORD share = SHARE_ALL) {
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                              flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
    handle = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  return handle;
}

}  // namespace

std::wstring random_suffix() {
  std::random_device source;
  std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  return fmt::format(L"{:016x}", value);
}

std::error_code file_error(DWORD code) {
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return {static_cast<int>(code), std::system_category()};
}

std::error_code last_file_error() {
  return file_error(GetLastError());
}

std::error_code open_unlinked(const std::wstring& path, DWORD access, DWORD disposition,
                              DWORD flags, HANDLE& opened, DWORD share) {
  if (names_link(path)) return link_refused();
  // The reparse point itself is opened, so a link put in place meanwhile is caught too.
  HANDLE handle = create_itself(path, access, disposition, flags, share);
  if (handle == INVALID_HANDLE_VALUE) return last_file_error();
  if (auto tag = reparse_tag(handle)) {
    CloseHandle(handle);
    if (is_link_tag(*tag)) return link_refused();
    // A file kept by a cloud service: opened the ordinary way, so its content comes too.
    handle = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
  }
  opened = handle;
  return {};
}

std::error_code open_itself(const std::wstring& path, DWORD access, DWORD flags, HANDLE& opened) {
  HANDLE handle = names_link(path)
                      ? CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                      : create_itself(path, access, OPEN_EXISTING, flags);
  if (handle == INVALID_HANDLE_VALUE) return last_file_error();
  opened = handle;
  return {};
}

std::error_code create_or_truncate(const std::wstring& path, DWORD flags, HANDLE& opened) {
  // CREATE_ALWAYS would follow a link and empty its target: the file is opened first and
  // emptied only once it is known to be no link.
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (auto error =
          open_unlinked(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | flags, handle))
    return error;
  if (!SetEndOfFile(handle)) {
    std::error_code error = last_file_error();
    CloseHandle(handle);
    return error;
  }
  opened = handle;
  return {};
}

}  // namespace vesparo::platform
