#include "platform/unbuffered_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vesparo::platform {

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

void close_quietly(std::intptr_t& fd) {
  if (fd >= 0) ::close(static_cast<int>(fd));
  fd = -1;
}

int descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

WriteThroughFile::~WriteThroughFile() {
  close_quietly(handle_);
}

std::error_code WriteThroughFile::create(const std::filesystem::path& path) {
  close_quietly(handle_);
  handle_ =
      ::open(path.c_str(),
             O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  return handle_ < 0 ? last_error() : std::error_code();
}

std::error_code WriteThroughFile::write(std::span<const std::uint8_t> data, std::size_t& written) {
  written = 0;
  for (;;) {
    ssize_t step = ::write(descriptor(handle_), data.data(), data.size());
    if (step >= 0) {
      written = static_cast<std::size_t>(step);
      return {};
    }
    if (errno != EINTR) return last_error();
  }
}

std::error_code WriteThroughFile::flush() {
  // The writes went through already; what may still be pending is the size, which
  // fdatasync covers without a journal commit for the timestamps.
  return ::fdatasync(descriptor(handle_)) != 0 ? last_error() : std::error_code();
}

std::error_code WriteThroughFile::close() {
  int fd = descriptor(handle_);
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return {};
}

UnbufferedReadFile::~UnbufferedReadFile() {
  close_quietly(handle_);
}

std::error_code UnbufferedReadFile::open(const std::filesystem::path& path) {
  close_quietly(handle_);
  handle_ = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
  if (handle_ >= 0) {
    unbuffered_ = true;
    cache_dropped_ = false;
    return {};
  }
  // File systems without unbuffered reads (tmpfs, some FUSE) refuse the flag; the
  // reason is of no further use.
  handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (handle_ < 0) return last_error();
  unbuffered_ = false;
  fall_back_to_cache_drop();
  return {};
}

void UnbufferedReadFile::fall_back_to_cache_drop() {
  if (unbuffered_) {
    int flags = ::fcntl(descriptor(handle_), F_GETFL);
    if (flags >= 0 && (flags & O_DIRECT) != 0)
      ::fcntl(descriptor(handle_), F_SETFL, flags & ~O_DIRECT);
    unbuffered_ = false;
  }
  // The data was flushed before, so its pages are clean and can all be dropped; a file
  // system without a cache to drop answers with an error that changes nothing here.
  cache_dropped_ = ::posix_fadvise(descriptor(handle_), 0, 0, POSIX_FADV_DONTNEED) == 0;
}

std::error_code UnbufferedReadFile::read(std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t step = ::read(descriptor(handle_), into.data(), into.size());
    if (step >= 0) {
      got = static_cast<std::size_t>(step);
      return {};
    }
    if (errno == EINTR) continue;
    // Some file systems take the flag at the open but refuse the read itself.
    if (errno == EINVAL && unbuffered_) {
      fall_back_to_cache_drop();
      continue;
    }
    return last_error();
  }
}

void UnbufferedReadFile::close() {
  close_quietly(handle_);
}

}  // namespace vesparo::platform
