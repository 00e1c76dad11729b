/*
 * Writes a file onto the drive and proves it arrived. write_through sends the bytes in
 * VERIFY_CHUNK_SIZE pieces through a DriveFileWriter, then flushes and closes it; read_back
 * reopens the file through a DriveFileReader into an aligned buffer and compares each chunk. Both
 * steps emit "write" and "verify" progress, and every failure deletes the target through
 * remove_broken_file. place_verified_file first finishes an interrupted placement and clears stale
 * temporaries. It then writes under a random temporary name, renames the file to the pending
 * suffix, and lets commit_placement remove the old files before renaming the pending file to its
 * final name. finish_interrupted_placement reruns that commit step for the newest qualifying
 * pending file.
 */
#include "lib/drive/verified_write.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "lib/drive/drive_folders.hpp"
#include "lib/drive/drive_records.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"
#include "platform/unbuffered_files.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// Temporary names are this prefix, 16 hex digits and TEMPORARY_SUFFIX, so remove_stale_temporaries
// can find a write that was cut off.
constexpr std::string_view TEMPORARY_PREFIX = ".vesparo-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

// Forwards each call unchanged to platform::WriteThroughFile, so its error codes reach
// write_through as they are.
class DeviceWriter : public DriveFileWriter {
 public:
  platform::WriteThroughFile file;
  std::error_code write(std::span<const std::uint8_t> data, std::size_t& written) override {
    return file.write(data, written);
  }
  std::error_code flush() override { return file.flush(); }
  std::error_code close() override { return file.close(); }
};

// read_back depends on this returning got 0 at end of file to stop reading.
class DeviceReader : public DriveFileReader {
 public:
  platform::UnbufferedReadFile file;
  std::error_code read(std::span<std::uint8_t> into, std::size_t& got) override {
    return file.read(into, got);
  }
};

std::string os_text(const std::error_code& error) {
  return platform::os_error_text(error);
}

std::string temporary_name() {
  std::random_device source;
  // Combines two random_device draws into one 64-bit value that prints as 16 zero-padded hex
  // digits; for example, value 0xab gives ".vesparo-00000000000000ab.tmp".
  std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  return fmt::format("{}{:016x}{}", TEMPORARY_PREFIX, value, TEMPORARY_SUFFIX);
}

// Whether `file_name` is the name a placement uses while it writes.
bool is_placement_temporary_name(std::string_view file_name) {
  // The length test is strict, so ".vesparo-.tmp" with nothing between does not match. The middle
  // is not checked for hex, so any name with this prefix and suffix counts.
  return file_name.size() > TEMPORARY_PREFIX.size() + TEMPORARY_SUFFIX.size() &&
         file_name.substr(0, TEMPORARY_PREFIX.size()) == TEMPORARY_PREFIX &&
         file_name.substr(file_name.size() - TEMPORARY_SUFFIX.size()) == TEMPORARY_SUFFIX;
}

// What an interrupted placement left behind; under the drive lock nothing else
// writes such a file at the same time.
void remove_stale_temporaries(const fs::path& folder, const DriveFileAccess& files) {
  std::error_code error;
  // If the folder cannot be listed, the clean-up ends quietly and the placement still goes ahead.
  fs::directory_iterator listing(folder, error);
  if (error) return;
  // Paths are collected first and removed only after the listing ends, so the folder is not
  // changed while it is being iterated. Removal errors are ignored, and a file that stays is tried
  // again at the next placement.
  std::vector<fs::path> stale;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (is_placement_temporary_name(path_text(listing->path().filename()))) {
      stale.push_back(listing->path());
    }
  }
  for (const auto& path : stale) (void)files.remove(path);
}

// The read-back window: 64 KiB starting on a 4096-byte boundary inside one allocation.
class ReadBackBuffer {
 public:
  // The extra UNBUFFERED_ALIGNMENT bytes ensure that an aligned window of VERIFY_CHUNK_SIZE always
  // fits.
  ReadBackBuffer() : storage_(VERIFY_CHUNK_SIZE + platform::UNBUFFERED_ALIGNMENT) {
    auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    // skip is the distance to the next aligned address, and the outer modulo makes it 0 when the
    // address is already aligned. With alignment 4096 and an address remainder of 16, skip is
    // 4080.
    std::size_t skip = (platform::UNBUFFERED_ALIGNMENT - address % platform::UNBUFFERED_ALIGNMENT) %
                       platform::UNBUFFERED_ALIGNMENT;
    window_ = std::span<std::uint8_t>(storage_.data() + skip, VERIFY_CHUNK_SIZE);
  }
  std::span<std::uint8_t> window() const { return window_; }

 private:
  std::vector<std::uint8_t> storage_;
  // window_ points into storage_, so read_back keeps the buffer in one place for as long as it
  // uses the window.
  std::span<std::uint8_t> window_;
};

}  // namespace

// The writer is handed out only after create succeeds; on failure `writer` is left untouched.
std::error_code DriveFileAccess::create(const fs::path& path,
                                        std::unique_ptr<DriveFileWriter>& writer) const {
  auto device = std::make_unique<DeviceWriter>();
  if (auto error = device->file.create(path)) return error;
  writer = std::move(device);
  return {};
}

std::error_code DriveFileAccess::open_for_read_back(
    const fs::path& path, std::unique_ptr<DriveFileReader>& reader) const {
  auto device = std::make_unique<DeviceReader>();
  if (auto error = device->file.open(path)) return error;
  reader = std::move(device);
  return {};
}

std::error_code DriveFileAccess::rename(const fs::path& from, const fs::path& to) const {
  return platform::rename_replacing(from, to);
}

std::error_code DriveFileAccess::remove(const fs::path& path) const {
  return platform::remove_file(path);
}

// A function-local static built on first use. It is the default `files` argument of the functions
// that write and place files.
const DriveFileAccess& device_file_access() {
  static const DriveFileAccess access;
  return access;
}

void emit_storage_progress(const AppHandle& app, std::uint64_t total, std::string_view phase,
                           std::uint64_t done) {
  // Sends phase, done and total as an ordered JSON ProgressEvent.
  try {
    app.events().emit("storage://progress",
                      nlohmann::ordered_json(ProgressEvent{std::string(phase), done, total}));
  } catch (...) {
    // A lost progress event costs the page a step of its bar, not the write.
  }
}

Failure remove_broken_file(const fs::path& target, std::string error) {
  (void)platform::remove_file(target);
  return Failure{std::move(error)};
}

namespace {

// Writes `content` through to the device in chunks, then flushes and closes it.
Result<void> write_through(const AppHandle& app, const fs::path& target,
                           std::span<const std::uint8_t> content, const DriveFileAccess& files) {
  // A single total is used for every progress event of this write.
  const std::uint64_t total = content.size();
  std::unique_ptr<DriveFileWriter> writer;
  // Even a create failure goes through remove_broken_file, so every failure path of this function
  // removes the target.
  if (auto error = files.create(target, writer)) {
    return remove_broken_file(target, fmt::format("create failed: {}", os_text(error)));
  }
  emit_storage_progress(app, total, "write", 0);
  // With empty content no chunk is written; only the initial 0 progress is sent before the flush
  // and close.
  for (std::size_t offset = 0; offset < content.size(); offset += VERIFY_CHUNK_SIZE) {
    // Each outer pass handles at most one chunk. For example, 150000 bytes give chunks of 65536,
    // 65536 and 18928, with progress reported at 65536, 131072 and 150000.
    auto rest = content.subspan(offset, std::min(VERIFY_CHUNK_SIZE, content.size() - offset));
    // A writer may take only part of the span, so `rest` is advanced by `written` until it is
    // empty.
    while (!rest.empty()) {
      std::size_t written = 0;
      std::error_code error = writer->write(rest, written);
      // A successful write of zero bytes would loop forever, so it is treated as an I/O error.
      if (!error && written == 0) error = std::make_error_code(std::errc::io_error);
      if (error) {
        Failure failure =
            remove_broken_file(target, fmt::format("write failed: {}", os_text(error)));
        // close's own result is ignored here; the write error is the one reported.
        writer->close();
        return failure;
      }
      rest = rest.subspan(written);
    }
    emit_storage_progress(app, total, "write",
                          offset + std::min(VERIFY_CHUNK_SIZE, content.size() - offset));
  }
  // A flush failure is reported as "sync failed".
  if (auto error = writer->flush()) {
    Failure failure = remove_broken_file(target, fmt::format("sync failed: {}", os_text(error)));
    writer->close();
    return failure;
  }
  // A close error after a successful flush still counts as a failed write and deletes the file.
  if (auto error = writer->close()) {
    return remove_broken_file(target, fmt::format("write failed: {}", os_text(error)));
  }
  return {};
}

// Reads the written file back from the device, past the cache, and compares it with
// `content` chunk by chunk.
Result<void> read_back(const AppHandle& app, const fs::path& target,
                       std::span<const std::uint8_t> content, const DriveFileAccess& files) {
  const std::uint64_t total = content.size();
  std::unique_ptr<DriveFileReader> reader;
  if (auto error = files.open_for_read_back(target, reader)) {
    return remove_broken_file(target, fmt::format("re-open failed: {}", os_text(error)));
  }
  emit_storage_progress(app, total, "verify", 0);
  ReadBackBuffer buffer;
  const std::span<std::uint8_t> window = buffer.window();
  std::uint64_t offset = 0;
  // Only the first `total` bytes are compared. With total 0 the loop is skipped, and the check
  // passes once the file opens.
  while (offset < total) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(total - offset, VERIFY_CHUNK_SIZE));
    std::size_t got = 0;
    while (got < chunk) {
      // The rest of the window, not of the chunk: unbuffered reads take whole sectors,
      // and the last one simply stops at the end of the file.
      std::size_t step = 0;
      if (auto error = reader->read(window.subspan(got), step)) {
        return remove_broken_file(target, fmt::format("read-back failed: {}", os_text(error)));
      }
      // A step of 0 means end of file; the shortfall is then reported below instead of being
      // retried.
      if (step == 0) break;
      got += step;
    }
    // For example, expecting 65536 bytes and getting 61440 gives "got 61440 of 65536 at offset 0".
    if (got < chunk) {
      return remove_broken_file(
          target, fmt::format("read-back short: got {} of {} at offset {}", got, chunk, offset));
    }
    // Only `chunk` bytes are compared, so bytes the last sector read puts past them are ignored.
    if (std::memcmp(window.data(), content.data() + offset, chunk) != 0) {
      return remove_broken_file(
          target,
          fmt::format("verify mismatch near offset {} (removed the broken file \u2014 try again)",
                      offset));
    }
    offset += chunk;
    emit_storage_progress(app, total, "verify", offset);
  }
  return {};
}

}  // namespace

Result<void> write_and_verify(const AppHandle& app, const fs::path& target,
                              std::span<const std::uint8_t> content, const DriveFileAccess& files) {
  // The read-back runs only after write_through succeeds; each of the two removes the target on
  // its own failures.
  if (auto written = write_through(app, target, content, files); !written) return written;
  return read_back(app, target, content, files);
}

namespace {

Result<std::vector<fs::path>> files_with_extension(const fs::path& folder,
                                                   std::string_view extension) {
  // Any extension other than "bin" lists the wav files.
  return extension == "bin" ? list_bin_files(folder) : list_wav_files(folder);
}

// Steps 3 and 4 of a placement: the folder's files with `extension` go, but for one named
// exactly `name` (the same file, in whatever case the drive lists it), which the rename
// of `pending` to `name` replaces.
Result<void> commit_placement(const fs::path& folder, const fs::path& pending,
                              const std::string& name, std::string_view extension,
                              const DriveFileAccess& files) {
  const fs::path placed = folder / name;
  std::string removal_failure;
  Result<std::vector<fs::path>> old = files_with_extension(folder, extension);
  // A listing failure does not stop the rename; its message is held back and reported afterwards,
  // like a removal failure.
  if (!old) removal_failure = old.error();
  for (const auto& old_file : old ? *old : std::vector<fs::path>{}) {
    std::error_code same_error;
    // If the comparison itself fails, the file counts as a different one and is removed.
    if (fs::equivalent(old_file, placed, same_error) && !same_error) continue;
    if (auto error = files.remove(old_file)) {
      // The first removal failure stops further removals. Its text is held until after the rename,
      // so the new file still goes into place.
      removal_failure = os_text(error);
      break;
    }
  }
  if (auto error = files.rename(pending, placed)) {
    // The pending file stays on disk, so a later finish_interrupted_placement can complete it.
    return fail("rename failed: {}", os_text(error));
  }
  // Ejecting flushes the drive as well; this only narrows the window before that.
  (void)platform::sync_folder(folder);
  if (!removal_failure.empty()) {
    return fail("remove old {} failed: {} (the new file {} is in place)", extension,
                removal_failure, name);
  }
  return {};
}

// The name a pending file will take, when `file_name` is one of a placement into a
// folder of `extension` files.
std::optional<std::string> pending_target(std::string_view file_name, std::string_view extension) {
  // For example, "song.wav.vesparo-placed" gives the target "song.wav" before the extension and
  // AppleDouble checks.
  if (!file_name.ends_with(PENDING_PLACEMENT_SUFFIX)) return std::nullopt;
  const std::string_view target =
      file_name.substr(0, file_name.size() - PENDING_PLACEMENT_SUFFIX.size());
  if (!has_extension(target, extension) || is_apple_double_name(target)) return std::nullopt;
  return std::string(target);
}

}  // namespace

Result<void> place_verified_file(const AppHandle& app, const fs::path& folder,
                                 const std::string& name, const PlacementRule& rule,
                                 std::span<const std::uint8_t> content,
                                 const DriveFileAccess& files) {
  // What an earlier placement here left half done is ended first, so the folder never
  // holds two pending files.
  finish_interrupted_placement(folder, rule, files);
  // This runs after the earlier placement is finished, and removes the step-1 files that a cut-off
  // write left behind.
  remove_stale_temporaries(folder, files);
  const fs::path temporary = folder / temporary_name();
  // write_and_verify removes the temporary on failure, so the folder's files stay as they were.
  if (auto written = write_and_verify(app, temporary, content, files); !written) return written;
  fs::path pending = folder / name;
  pending += PENDING_PLACEMENT_SUFFIX;
  // A failed rename removes the verified temporary, keeping the old files in place.
  if (auto error = files.rename(temporary, pending)) {
    return remove_broken_file(temporary, fmt::format("rename failed: {}", os_text(error)));
  }
  (void)platform::sync_folder(folder);
  return commit_placement(folder, pending, name, rule.extension, files);
}

namespace {

// Pairs a path with its last write time, the value the clean-up sorts and compares on.
struct FolderFile {
  fs::path path;
  fs::file_time_type modified;
};

// A pending file the clean-up does not finish: removed, with the reason in the log.
void drop_pending(const FolderFile& pending, std::string_view reason,
                  const DriveFileAccess& files) {
  // A failed removal is still logged: "could not be removed: <error>; <reason>" instead of
  // "removed: <reason>".
  const std::error_code error = files.remove(pending.path);
  log_line(fmt::format(
      "{}: {} of an interrupted placement {}{}", path_text(pending.path.parent_path()),
      path_text(pending.path.filename()),
      error ? "could not be removed: " + os_text(error) + "; " : std::string("removed: "), reason));
}

}  // namespace

void finish_interrupted_placement(const fs::path& folder, const PlacementRule& rule,
                                  const DriveFileAccess& files) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return;
  std::vector<FolderFile> pending;
  std::vector<FolderFile> strays;
  std::optional<FolderFile> newest_loadable;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    std::error_code status_error;
    // Uses symlink_status, so links and folders with a pending name are skipped, not followed.
    if (listing->symlink_status(status_error).type() != fs::file_type::regular) continue;
    const std::string file_name = path_text(listing->path().filename());
    const FolderFile file{listing->path(), listing->last_write_time(status_error)};
    // A file whose write time cannot be read is left out of every list.
    if (status_error) continue;
    // Names with the suffix that pending_target rejects are strays, which are always removed.
    if (file_name.ends_with(PENDING_PLACEMENT_SUFFIX)) {
      (pending_target(file_name, rule.extension) ? pending : strays).push_back(file);
    } else if (has_extension(file_name, rule.extension) && !is_apple_double_name(file_name)) {
      // The newest loadable file is the one a pending file must beat. With equal times, the first
      // one listed is kept.
      if (!newest_loadable || file.modified > newest_loadable->modified) newest_loadable = file;
    }
  }
  for (const auto& stray : strays) {
    drop_pending(stray, fmt::format("not a .{} file this folder takes", rule.extension), files);
  }
  if (pending.empty()) return;
  // Only a folder written by hand or by two programs at once could hold several.
  std::stable_sort(pending.begin(), pending.end(), [](const auto& left, const auto& right) {
    return left.modified > right.modified;
  });
  std::optional<FolderFile> chosen;
  // The first candidate that passes rule.check and is strictly newer than newest_loadable is
  // chosen, and every other candidate is dropped with its reason. A candidate with the same time
  // as newest_loadable loses.
  for (const auto& candidate : pending) {
    if (chosen) {
      drop_pending(candidate, "a newer one was finished", files);
    } else if (Result<void> checked = rule.check(candidate.path); !checked) {
      drop_pending(candidate, checked.error(), files);
    } else if (newest_loadable && !(candidate.modified > newest_loadable->modified)) {
      drop_pending(candidate,
                   fmt::format("{} is newer", path_text(newest_loadable->path.filename())), files);
    } else {
      chosen = candidate;
    }
  }
  if (!chosen) return;
  // The dereference holds because `pending` only contains names that pending_target accepted.
  const std::string name = *pending_target(path_text(chosen->path.filename()), rule.extension);
  (void)commit_placement(folder, chosen->path, name, rule.extension, files);
  // Runs only when a pending file was committed; with no chosen file the function has already
  // returned.
  remove_apple_double(folder);
}

}  // namespace vesparo
