#include "platform/safe_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::platform {

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::string random_suffix() {
  std::random_device source;
  std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  return fmt::format("{:016x}", value);
}

// Closes on every path; a failing close after writing still counts as a failed write.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  std::error_code close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return last_error();
    return {};
  }

 private:
  int fd_;
};

std::error_code write_all(int fd, std::span<const std::uint8_t> data) {
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t step = ::write(fd, data.data() + written, data.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    written += static_cast<std::size_t>(step);
  }
  return {};
}

// Writes, flushes to the disk and closes.
std::error_code fill_and_close(Descriptor& file, std::span<const std::uint8_t> data) {
  if (auto error = write_all(file.get(), data)) return error;
  if (::fsync(file.get()) != 0) return last_error();
  return file.close();
}

std::filesystem::path parent_folder(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

constexpr int MAX_NAME_ATTEMPTS = 100;
constexpr int NEW_FILE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;

// Creates a new hidden file in `folder`; its descriptor or -1 with errno set.
int open_temporary_file(const std::filesystem::path& folder, std::filesystem::path& created) {
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    created = folder / fmt::format(".vesparo-{}.tmp", random_suffix());
    int fd = ::open(created.c_str(), NEW_FILE_FLAGS, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Read and write for the owner alone, whatever the process's umask let open() give.
std::error_code make_owner_only(int fd) {
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) return last_error();
  return {};
}

// The kernel's own test-and-rename, where the file system supports it.
bool rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

std::chrono::system_clock::time_point modified_time(const struct stat& state) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(state.st_mtim.tv_sec) +
          std::chrono::nanoseconds(state.st_mtim.tv_nsec)));
}

// Opens a regular file for reading and says what it is; a link, a folder or anything
// else is refused. Non-blocking, so a pipe under a file's name cannot stall the caller.
std::error_code open_regular_file(const std::filesystem::path& path, int& fd, struct stat& state) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return last_error();
  if (::fstat(file.get(), &state) != 0) return last_error();
  if (S_ISDIR(state.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(state.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  fd = file.release();
  return {};
}

}  // namespace

std::error_code write_temporary_file(const std::filesystem::path& folder,
                                     std::span<const std::uint8_t> data,
                                     std::filesystem::path& created, NewFileAccess access) {
  int fd = open_temporary_file(folder, created);
  if (fd < 0) return last_error();
  Descriptor file(fd);
  std::error_code error;
  if (access == NewFileAccess::owner_only) error = make_owner_only(file.get());
  if (!error) error = fill_and_close(file, data);
  if (error) {
    ::unlink(created.c_str());
    return error;
  }
  return {};
}

std::error_code replace_file(const std::filesystem::path& path,
                             std::span<const std::uint8_t> data) {
  // A file the user made read-only stays as it is, as a write into it would; renaming
  // over it would get past that.
  struct stat old_state {};
  const bool replaces_file = ::lstat(path.c_str(), &old_state) == 0 && S_ISREG(old_state.st_mode);
  if (replaces_file && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return last_error();
  }

  std::filesystem::path folder = parent_folder(path);
  std::filesystem::path temporary;
  int fd = open_temporary_file(folder, temporary);
  if (fd < 0) return last_error();
  Descriptor file(fd);

  // The replacement keeps the permissions the user gave the old file.
  if (replaces_file) ::fchmod(file.get(), old_state.st_mode & 07777);
  std::error_code error = fill_and_close(file, data);
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = last_error();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The content is on the disk already; a folder that cannot be flushed loses nothing
  // that a failure report could bring back.
  sync_folder(folder);
  return {};
}

std::error_code write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return last_error();
  Descriptor file(fd);
  return fill_and_close(file, data);
}

std::error_code rename_without_replacing(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (!rename_if_absent(from, to)) {
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    // No test-and-rename on this file system. A file can still be linked under the new
    // name, which fails when the name is taken; a folder needs a separate test.
    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0) return last_error();
    if (!S_ISDIR(source.st_mode) && ::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
    } else {
      if (!S_ISDIR(source.st_mode) && errno == EEXIST) return last_error();
      struct stat existing {};
      if (::lstat(to.c_str(), &existing) == 0) return std::make_error_code(std::errc::file_exists);
      if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    }
  }
  sync_folder(parent_folder(to));
  return {};
}

std::error_code rename_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

std::error_code create_temporary_folder(const std::filesystem::path& parent,
                                        std::string_view prefix, std::filesystem::path& created) {
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    std::filesystem::path candidate = parent / fmt::format("{}{}", prefix, random_suffix());
    if (::mkdir(candidate.c_str(), 0777) == 0) {
      created = candidate;
      return {};
    }
    if (errno != EEXIST) return last_error();
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  Descriptor handle(fd);
  // Some file systems cannot flush a folder; the entries are then as durable as they get.
  if (::fsync(handle.get()) != 0 && errno != EINVAL) return last_error();
  return {};
}

std::error_code read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                  FileContent& content) {
  int fd = -1;
  struct stat state {};
  if (auto error = open_regular_file(path, fd, state)) return error;
  Descriptor file(fd);

  content.bytes.clear();
  content.complete = true;
  content.modified = modified_time(state);
  std::vector<std::uint8_t> chunk(65536);
  for (;;) {
    ssize_t step = ::read(file.get(), chunk.data(), chunk.size());
    if (step < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (step == 0) break;
    std::size_t room = limit - content.bytes.size();
    if (static_cast<std::size_t>(step) > room) {
      content.bytes.insert(content.bytes.end(), chunk.begin(), chunk.begin() + room);
      content.complete = false;
      break;
    }
    content.bytes.insert(content.bytes.end(), chunk.begin(), chunk.begin() + step);
  }
  return {};
}

}  // namespace vesparo::platform

namespace vesparo::platform {

namespace {

constexpr std::size_t COPY_PIECE_BYTES = std::size_t{1} << 20;

// Copies bytes [from, to) of `source` to the same place in `target`.
std::error_code copy_range(const ReadableFile& source, int target, std::uint64_t from,
                           std::uint64_t to, std::vector<std::uint8_t>& piece,
                           const CopyStop& stop) {
  while (from < to) {
    if (stop && stop()) return std::make_error_code(std::errc::operation_canceled);
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(COPY_PIECE_BYTES, to - from)));
    if (auto error = source.read_at(from, piece)) return error;
    std::size_t written = 0;
    while (written < piece.size()) {
      ssize_t step = ::pwrite(target, piece.data() + written, piece.size() - written,
                              static_cast<off_t>(from + written));
      if (step < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      written += static_cast<std::size_t>(step);
    }
    from += piece.size();
  }
  return {};
}

}  // namespace

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_), modified_(other.modified_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    size_ = other.size_;
    modified_ = other.modified_;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::error_code ReadableFile::open(const std::filesystem::path& path) {
  int fd = -1;
  struct stat state {};
  if (auto error = open_regular_file(path, fd, state)) return error;
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(state.st_size);
  modified_ = modified_time(state);
  return {};
}

std::error_code ReadableFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t step = ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                           static_cast<off_t>(offset + done));
    if (step < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // The file shrank since it was opened.
    if (step == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(step);
  }
  return {};
}

bool ReadableFile::changed_since_open() const {
  struct stat state {};
  if (::fstat(static_cast<int>(handle_), &state) != 0) return true;
  return static_cast<std::uint64_t>(state.st_size) != size_ || modified_time(state) != modified_;
}

std::uint64_t ReadableFile::next_data(std::uint64_t offset) const {
  if (offset >= size_) return offset;
  off_t found = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_DATA);
  if (found >= 0) return std::max<std::uint64_t>(offset, static_cast<std::uint64_t>(found));
  return errno == ENXIO ? size_ : offset;
}

std::error_code write_temporary_copy(const std::filesystem::path& folder,
                                     const ReadableFile& source, std::filesystem::path& created,
                                     const CopyStop& stop) {
  int fd = open_temporary_file(folder, created);
  if (fd < 0) return last_error();
  Descriptor file(fd);
  std::vector<std::uint8_t> piece;
  std::error_code error = make_owner_only(file.get());
  // Only the stretches that hold data are copied; the length set at the end makes the
  // rest the same zeros the source's holes read as.
  for (std::uint64_t at = 0; !error && at < source.size();) {
    const std::uint64_t data = source.next_data(at);
    if (data >= source.size()) break;
    off_t hole =
        ::lseek(static_cast<int>(source.native_handle()), static_cast<off_t>(data), SEEK_HOLE);
    const std::uint64_t data_end =
        hole < 0 ? source.size() : std::min<std::uint64_t>(source.size(), hole);
    error = copy_range(source, file.get(), data, std::max(data_end, data + 1), piece, stop);
    at = std::max(data_end, data + 1);
  }
  if (!error && ::ftruncate(file.get(), static_cast<off_t>(source.size())) != 0) {
    error = last_error();
  }
  // The flush of a large copy takes long: a stop asked meanwhile skips it.
  if (!error && stop && stop()) error = std::make_error_code(std::errc::operation_canceled);
  if (!error && ::fsync(file.get()) != 0) error = last_error();
  if (!error) error = file.close();
  if (error) {
    ::unlink(created.c_str());
    return error;
  }
  return {};
}

}  // namespace vesparo::platform
