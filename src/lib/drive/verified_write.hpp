#pragma once
// Writing a file onto the pedal's drive so that it is known to have arrived: written
// through to the device, flushed, read back past the cache and compared, with
// "storage://progress" events on the way. A file that fails any step is deleted.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/drive/placement_rules.hpp"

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
  // Gives `from` the name `to`, replacing a file of that name in the same step.
  virtual std::error_code rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) const;
  virtual std::error_code remove(const std::filesystem::path& path) const;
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

// Places `content` into `folder` as the file `name`, in place of every file there with
// the rule's extension (what the pedal loads from that folder), such that no kill at any
// step can leave two of them once finish_interrupted_placement has run:
//  1. written and verified under a temporary name the pedal does not load;
//  2. renamed to `name` + PENDING_PLACEMENT_SUFFIX: whole, verified, and still not loaded;
//  3. the files it replaces removed (one of exactly `name` stays, to be replaced in step 4);
//  4. renamed to `name`.
// A failure in steps 1 and 2 leaves the folder's files as they were. A file of step 3
// that cannot be removed does not hold the new one back: the answer is
// "remove old {extension} failed: {} (the new file {name} is in place)".
Result<void> place_verified_file(const AppHandle& app, const std::filesystem::path& folder,
                                 const std::string& name, const PlacementRule& rule,
                                 std::span<const std::uint8_t> content,
                                 const DriveFileAccess& files = device_file_access());

// Marks a placed file that has not yet replaced the files before it.
inline constexpr std::string_view PENDING_PLACEMENT_SUFFIX = ".vesparo-placed";

// Ends what a placement into `folder` was cut off in (steps 3 and 4 above). A pending
// file replaces the files with the rule's extension and takes its name only when its
// own name has that extension, it passes the rule's check, and it is newer than each of
// the files it would replace; of several, the newest that qualifies. Every other pending
// file (only this program makes them) is removed, and why is logged; a folder or link of
// such a name stays untouched. Never fails; what cannot be removed or renamed stays for
// the next time.
void finish_interrupted_placement(const std::filesystem::path& folder, const PlacementRule& rule,
                                  const DriveFileAccess& files = device_file_access());

}  // namespace vesparo
