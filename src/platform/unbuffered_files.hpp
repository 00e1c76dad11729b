#pragma once
// Files on the pedal's drive: written through to the device, and read back past the
// system's cache, so that comparing the read-back with the data checks what the device
// really holds.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace vesparo::platform {

// What an unbuffered read asks of its buffer: the start on a boundary of this many
// bytes, and a length that is a whole number of them.
inline constexpr std::size_t UNBUFFERED_ALIGNMENT = 4096;

// A file whose every write returns only once the data is on the device.
class WriteThroughFile {
 public:
  WriteThroughFile() = default;
  ~WriteThroughFile();
  WriteThroughFile(const WriteThroughFile&) = delete;
  WriteThroughFile& operator=(const WriteThroughFile&) = delete;

  // Creates `path`, or empties it when it exists. A link at `path` is refused.
  std::error_code create(const std::filesystem::path& path);
  // Writes a first part of `data`; `written` tells how much.
  std::error_code write(std::span<const std::uint8_t> data, std::size_t& written);
  // Puts everything written, and the file's size, on the device.
  std::error_code flush();
  std::error_code close();

 private:
  // A descriptor here, a HANDLE on Windows; -1 when closed.
  std::intptr_t handle_ = -1;
};

// A file read from the device, not from the system's cache. Where the file system
// refuses unbuffered reads, the file's cached pages are dropped instead where the system
// can, which makes the reads come from the device all the same; cache_dropped() tells
// whether it could.
class UnbufferedReadFile {
 public:
  UnbufferedReadFile() = default;
  ~UnbufferedReadFile();
  UnbufferedReadFile(const UnbufferedReadFile&) = delete;
  UnbufferedReadFile& operator=(const UnbufferedReadFile&) = delete;

  std::error_code open(const std::filesystem::path& path);
  // Reads up to `into.size()` bytes at the current position; 0 at the end of the file.
  // `into` must meet UNBUFFERED_ALIGNMENT.
  std::error_code read(std::span<std::uint8_t> into, std::size_t& got);
  // False once the file system refused unbuffered reads and the cache drop stands in.
  bool unbuffered() const { return unbuffered_; }
  // Whether the cache drop that stands in for unbuffered reads took effect; false while
  // the reads are unbuffered, and where the system offers no drop (Windows), which
  // leaves the reads to come from the cache.
  bool cache_dropped() const { return cache_dropped_; }
  void close();

 private:
  void fall_back_to_cache_drop();

  std::intptr_t handle_ = -1;
  bool unbuffered_ = false;
  bool cache_dropped_ = false;
};

}  // namespace vesparo::platform
