#pragma once
// Writing a file onto the pedal's drive so that it is known to have arrived: written
// through to the device, flushed, read back past the cache and compared, with
// "storage://progress" events on the way. A file that fails any step is deleted.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace vesparo {

inline constexpr std::size_t VERIFY_CHUNK_SIZE = 65536;

// How a verified write reaches the device. The product uses device_file_access();
// tests stand in for a device that fails or returns other bytes.
class DriveFileWriter {
 public:
  virtual ~DriveFileWriter() = default;
  // Writes a first part of `data` and says how much.
  virtual std::error_code write(std::span<const std::uint8_t> data, std::size_t& written) = 0;
  virtual std::error_code flush() = 0;
  virtual std::error_code close() = 0;
};

class DriveFileReader {
 public:
  virtual ~DriveFileReader() = default;
  // Reads up to `into.size()` bytes at the current position; 0 at the end.
  virtual std::error_code read(std::span<std::uint8_t> into, std::size_t& got) = 0;
};

class DriveFileAccess {
 public:
  virtual ~DriveFileAccess() = default;
  // Creates or empties `path` for writes that go through to the device.
  virtual std::error_code create(const std::filesystem::path& path,
                                 std::unique_ptr<DriveFileWriter>& writer) const;
  // Opens `path` for reads from the device rather than the cache.
  virtual std::error_code open_for_read_back(const std::filesystem::path& path,
                                             std::unique_ptr<DriveFileReader>& reader) const;
};

const DriveFileAccess& device_file_access();

// Sends one ProgressEvent ("write" or "verify") as "storage://progress".
void emit_storage_progress(const AppHandle& app, std::uint64_t total, std::string_view phase,
                           std::uint64_t done);

// Deletes `target` (whether that works is not reported) and hands `error` back.
Failure remove_broken_file(const std::filesystem::path& target, std::string error);

// Writes `content` to `target`, whose folder must exist, and reads it back to compare.
// Any failure deletes `target` and answers why ("create failed: {}", "write failed: {}",
// "sync failed: {}", "re-open failed: {}", "read-back failed: {}", the short read-back
// and the mismatch texts).
Result<void> write_and_verify(const AppHandle& app, const std::filesystem::path& target,
                              std::span<const std::uint8_t> content,
                              const DriveFileAccess& files = device_file_access());

// Places `content` into `folder` under `name` without ever showing a partial file there,
// nor a moment without a file: it is written and verified under a temporary name the
// pedal does not load, a rename gives it its name (an existing file of exactly that name
// is replaced in the same step), and only then does `remove_old` take away the files it
// replaces, passing over the placed file (see is_placed_file). A failure before the
// rename leaves the folder's files as they were.
Result<void> place_verified_file(
    const AppHandle& app, const std::filesystem::path& folder, const std::string& name,
    std::span<const std::uint8_t> content,
    const std::function<Result<void>(const std::filesystem::path& placed)>& remove_old,
    const DriveFileAccess& files = device_file_access());

// Whether `path` is the file a placement put at `placed`: the same file, whatever case
// a drive that ignores case lists its name in.
bool is_placed_file(const std::filesystem::path& path, const std::filesystem::path& placed);

// Whether `file_name` is the name a placement uses while it writes.
bool is_placement_temporary_name(std::string_view file_name);

}  // namespace vesparo
