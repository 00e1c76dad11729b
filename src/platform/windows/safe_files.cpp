#include "platform/safe_files.hpp"

#include "platform/windows/win32_files.hpp"
#include "platform/windows/win32_paths.hpp"
#include "platform/windows/win32_rename.hpp"
#include "platform/windows/win32_text.hpp"

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <winioctl.h>
// clang-format on

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::platform {

namespace {

constexpr int MAX_NAME_ATTEMPTS = 100;
constexpr std::size_t MAX_TRANSFER = 0x40000000;
constexpr std::size_t COPY_PIECE_BYTES = std::size_t{1} << 20;
// Reading, writing and deleting stay open to others, as the file manager expects.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes on every path; a failing close after writing still counts as a failed write.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }
  std::error_code close() {
    HANDLE handle = release();
    return CloseHandle(handle) ? std::error_code() : last_file_error();
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::filesystem::path parent_folder(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(L".") : parent;
}

std::error_code write_all(HANDLE file, std::span<const std::uint8_t> data) {
  std::size_t written = 0;
  while (written < data.size()) {
    DWORD step = 0;
    const auto asked = static_cast<DWORD>(std::min(data.size() - written, MAX_TRANSFER));
    if (!WriteFile(file, data.data() + written, asked, &step, nullptr)) return last_file_error();
    written += step;
  }
  return {};
}

// Writes, flushes to the disk and closes.
std::error_code fill_and_close(Handle& file, std::span<const std::uint8_t> data) {
  if (auto error = write_all(file.get(), data)) return error;
  if (!FlushFileBuffers(file.get())) return last_file_error();
  return file.close();
}

// Creates a new file in `folder` named like the Linux form's hidden files; it is not
// marked hidden, since the mark would go with it when it is renamed into place. The
// handle may rename the file, delete it and give it the permissions of the file it
// replaces.
std::error_code open_temporary_file(const std::filesystem::path& folder,
                                    std::filesystem::path& created, Handle& file) {
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    created = folder / (L".vesparo-" + random_suffix() + L".tmp");
    std::wstring path;
    if (auto error = win32_path(created, path)) return error;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file.reset(handle);
      return {};
    }
    std::error_code error = last_file_error();
    if (error != std::errc::file_exists) return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

void remove_quietly(const std::filesystem::path& path) {
  std::wstring native;
  if (!win32_path(path, native)) DeleteFileW(native.c_str());
}

std::chrono::system_clock::time_point from_file_time(FILETIME time) {
  // 100-nanosecond steps since 1601.
  constexpr std::int64_t UNIX_EPOCH_STEPS = 116444736000000000;
  const std::int64_t steps =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(steps - UNIX_EPOCH_STEPS)));
}

// The replacement takes over the attributes (hidden, system, archive, not indexed) and
// the permissions of the file at `target`, where there is one and the system lets it.
void keep_attributes(HANDLE file, const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return;
  constexpr DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // Times left at zero stay as they are.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (attributes & KEPT) != 0 ? attributes & KEPT : FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);

  PACL permissions = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &permissions, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // Entries the old file inherited are inherited anew from the folder, unless the old
  // file was cut off from its folder's.
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    SetSecurityInfo(file, SE_FILE_OBJECT, which, nullptr, nullptr, permissions, nullptr);
  }
  LocalFree(descriptor);
}

HANDLE as_handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The first stretch of allocated data at or after `from`: its start and end; {size, size}
// when only a hole follows, nothing when the file system cannot tell.
std::optional<std::pair<std::uint64_t, std::uint64_t>> allocated_range(HANDLE file,
                                                                       std::uint64_t from,
                                                                       std::uint64_t size) {
  FILE_ALLOCATED_RANGE_BUFFER query{};
  query.FileOffset.QuadPart = static_cast<LONGLONG>(from);
  query.Length.QuadPart = static_cast<LONGLONG>(size - from);
  FILE_ALLOCATED_RANGE_BUFFER found{};
  DWORD returned = 0;
  if (!DeviceIoControl(file, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, &found,
                       sizeof found, &returned, nullptr) &&
      GetLastError() != ERROR_MORE_DATA)
    return std::nullopt;
  if (returned < sizeof found) return std::pair{size, size};
  const auto start = std::max<std::uint64_t>(from, found.FileOffset.QuadPart);
  const auto end = std::min<std::uint64_t>(size, found.FileOffset.QuadPart + found.Length.QuadPart);
  return std::pair{start, std::max(start, end)};
}

}  // namespace

// A new file takes the access of its folder: below the user's profile, the user's
// alone. No wider access is inherited from a source, so every access reads the same.
std::error_code write_temporary_file(const std::filesystem::path& folder,
                                     std::span<const std::uint8_t> data,
                                     std::filesystem::path& created, NewFileAccess /*access*/) {
  Handle file;
  if (auto error = open_temporary_file(folder, created, file)) return error;
  if (auto error = fill_and_close(file, data)) {
    file.reset();
    remove_quietly(created);
    return error;
  }
  return {};
}

std::error_code replace_file(const std::filesystem::path& path,
                             std::span<const std::uint8_t> data) {
  std::wstring target;
  if (auto error = win32_path(path, target)) return error;
  // A file the user made read-only stays as it is, as a write into it would; renaming
  // over it would get past that.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
    return file_error(ERROR_ACCESS_DENIED);

  std::filesystem::path temporary;
  Handle file;
  if (auto error = open_temporary_file(parent_folder(path), temporary, file)) return error;
  keep_attributes(file.get(), target);
  std::error_code error = write_all(file.get(), data);
  if (!error && !FlushFileBuffers(file.get())) error = last_file_error();
  // A link at `path` is replaced itself, never its target.
  if (!error) error = rename_open_file(file.get(), target, true);
  file.reset();
  if (error) remove_quietly(temporary);
  return error;
}

std::error_code write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  std::wstring target;
  if (auto error = win32_path(path, target)) return error;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (auto error = create_or_truncate(target, 0, handle)) return error;
  Handle file(handle);
  return fill_and_close(file, data);
}

std::error_code rename_without_replacing(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  std::wstring source, target;
  if (auto error = win32_path(from, source)) return error;
  if (auto error = win32_path(to, target)) return error;
  if (auto error = rename_path(source, target, false)) return error;
  sync_folder(parent_folder(to));
  return {};
}

std::error_code rename_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  std::wstring source, target;
  if (auto error = win32_path(from, source)) return error;
  if (auto error = win32_path(to, target)) return error;
  return rename_path(source, target, true);
}

std::error_code remove_file(const std::filesystem::path& path) {
  std::wstring native;
  if (auto error = win32_path(path, native)) return error;
  return delete_path(native);
}

std::error_code create_temporary_folder(const std::filesystem::path& parent,
                                        std::string_view prefix, std::filesystem::path& created) {
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    std::filesystem::path candidate = parent / (to_wide(prefix) + random_suffix());
    std::wstring path;
    if (auto error = win32_path(candidate, path)) return error;
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      created = candidate;
      return {};
    }
    std::error_code error = last_file_error();
    if (error != std::errc::file_exists) return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  std::wstring path;
  if (auto error = win32_path(folder, path)) return error;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_file_error();
  CloseHandle(handle);
  // The renames here flush the handles they rename through. A folder's own entries are
  // committed by flushing a handle with write access to it, where the file system does
  // that (NTFS does); where the system refuses such a handle or its flush, there is
  // nothing more an ordinary process can do. Only a power loss on real Windows shows it.
  handle = CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(handle);
    CloseHandle(handle);
  }
  return {};
}

std::error_code read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                  FileContent& content) {
  ReadableFile file;
  if (auto error = file.open(path)) return error;
  content.modified = file.modified();
  content.complete = file.size() <= limit;
  content.bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), limit)), 0);
  if (auto error = file.read_at(0, content.bytes)) {
    content.bytes.clear();
    return error;
  }
  return {};
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_), modified_(other.modified_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = std::exchange(other.handle_, -1);
    size_ = other.size_;
    modified_ = other.modified_;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

std::error_code ReadableFile::open(const std::filesystem::path& path) {
  std::wstring native;
  if (auto error = win32_path(path, native)) return error;
  // A folder opens too, to be named as one.
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (auto error =
          open_unlinked(native, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, opened))
    return error;
  Handle file(opened);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return last_file_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return std::make_error_code(std::errc::is_a_directory);
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    return std::make_error_code(std::errc::invalid_argument);
  if (handle_ != -1) CloseHandle(as_handle(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(file.release());
  size_ = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  modified_ = from_file_time(info.ftLastWriteTime);
  return {};
}

std::error_code ReadableFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD step = 0;
    const auto asked = static_cast<DWORD>(std::min(out.size() - done, MAX_TRANSFER));
    if (!ReadFile(as_handle(handle_), out.data() + done, asked, &step, &at)) {
      if (GetLastError() != ERROR_HANDLE_EOF) return last_file_error();
      step = 0;
    }
    // The file shrank since it was opened.
    if (step == 0) return std::make_error_code(std::errc::io_error);
    done += step;
  }
  return {};
}

bool ReadableFile::changed_since_open() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(as_handle(handle_), &info)) return true;
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return size != size_ || from_file_time(info.ftLastWriteTime) != modified_;
}

std::uint64_t ReadableFile::next_data(std::uint64_t offset) const {
  if (offset >= size_) return offset;
  auto range = allocated_range(as_handle(handle_), offset, size_);
  return range ? range->first : offset;
}

std::error_code write_temporary_copy(const std::filesystem::path& folder,
                                     const ReadableFile& source, std::filesystem::path& created,
                                     const CopyStop& stop) {
  Handle file;
  if (auto error = open_temporary_file(folder, created, file)) return error;
  const HANDLE from = as_handle(source.native_handle());
  std::vector<std::uint8_t> piece;
  std::error_code error;
  bool sparse = false;
  // Only the stretches that hold data are copied; the length set at the end makes the
  // rest the same zeros the source's holes read as.
  for (std::uint64_t at = 0; !error && at < source.size();) {
    auto range = allocated_range(from, at, source.size());
    const auto [start, end] = range.value_or(std::pair{at, source.size()});
    if (start >= source.size()) break;
    if (start > at && !sparse) {
      // Where the target cannot be sparse, the skipped stretch reads as zeros all the same.
      DWORD returned = 0;
      DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
      sparse = true;
    }
    for (std::uint64_t from_offset = start; !error && from_offset < std::max(end, start + 1);) {
      if (stop && stop()) {
        error = std::make_error_code(std::errc::operation_canceled);
        break;
      }
      piece.resize(static_cast<std::size_t>(
          std::min<std::uint64_t>(COPY_PIECE_BYTES, std::max(end, start + 1) - from_offset)));
      error = source.read_at(from_offset, piece);
      LARGE_INTEGER position{};
      position.QuadPart = static_cast<LONGLONG>(from_offset);
      if (!error && !SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN))
        error = last_file_error();
      if (!error) error = write_all(file.get(), piece);
      from_offset += piece.size();
    }
    at = std::max(end, start + 1);
  }
  LARGE_INTEGER length{};
  length.QuadPart = static_cast<LONGLONG>(source.size());
  if (!error &&
      (!SetFilePointerEx(file.get(), length, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())))
    error = last_file_error();
  // The flush of a large copy takes long: a stop asked meanwhile skips it.
  if (!error && stop && stop()) error = std::make_error_code(std::errc::operation_canceled);
  if (!error && !FlushFileBuffers(file.get())) error = last_file_error();
  if (!error) error = file.close();
  if (error) {
    file.reset();
    remove_quietly(created);
  }
  return error;
}

}  // namespace vesparo::platform
