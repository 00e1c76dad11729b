#include "lib/drive/verified_write.hpp"

#include "base/text_forms.hpp"
#include "lib/drive/drive_records.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"
#include "platform/unbuffered_files.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TEMPORARY_PREFIX = ".vesparo-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

class DeviceWriter : public DriveFileWriter {
 public:
  platform::WriteThroughFile file;
  std::error_code write(std::span<const std::uint8_t> data, std::size_t& written) override {
    return file.write(data, written);
  }
  std::error_code flush() override { return file.flush(); }
  std::error_code close() override { return file.close(); }
};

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
  std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  return fmt::format("{}{:016x}{}", TEMPORARY_PREFIX, value, TEMPORARY_SUFFIX);
}

// What an interrupted placement left behind; under the drive lock nothing else
// writes such a file at the same time.
void remove_stale_temporaries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return;
  std::vector<fs::path> stale;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (is_placement_temporary_name(path_text(listing->path().filename()))) {
      stale.push_back(listing->path());
    }
  }
  for (const auto& path : stale) (void)platform::remove_file(path);
}

// The read-back window: 64 KiB starting on a 4096-byte boundary inside one allocation.
class ReadBackBuffer {
 public:
  ReadBackBuffer() : storage_(VERIFY_CHUNK_SIZE + platform::UNBUFFERED_ALIGNMENT) {
    auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    std::size_t skip = (platform::UNBUFFERED_ALIGNMENT - address % platform::UNBUFFERED_ALIGNMENT) %
                       platform::UNBUFFERED_ALIGNMENT;
    window_ = std::span<std::uint8_t>(storage_.data() + skip, VERIFY_CHUNK_SIZE);
  }
  std::span<std::uint8_t> window() const { return window_; }

 private:
  std::vector<std::uint8_t> storage_;
  std::span<std::uint8_t> window_;
};

}  // namespace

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

const DriveFileAccess& device_file_access() {
  static const DriveFileAccess access;
  return access;
}

void emit_storage_progress(const AppHandle& app, std::uint64_t total, std::string_view phase,
                           std::uint64_t done) {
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
  const std::uint64_t total = content.size();
  std::unique_ptr<DriveFileWriter> writer;
  if (auto error = files.create(target, writer)) {
    return remove_broken_file(target, fmt::format("create failed: {}", os_text(error)));
  }
  emit_storage_progress(app, total, "write", 0);
  for (std::size_t offset = 0; offset < content.size(); offset += VERIFY_CHUNK_SIZE) {
    auto rest = content.subspan(offset, std::min(VERIFY_CHUNK_SIZE, content.size() - offset));
    while (!rest.empty()) {
      std::size_t written = 0;
      std::error_code error = writer->write(rest, written);
      if (!error && written == 0) error = std::make_error_code(std::errc::io_error);
      if (error) {
        Failure failure =
            remove_broken_file(target, fmt::format("write failed: {}", os_text(error)));
        writer->close();
        return failure;
      }
      rest = rest.subspan(written);
    }
    emit_storage_progress(app, total, "write",
                          offset + std::min(VERIFY_CHUNK_SIZE, content.size() - offset));
  }
  if (auto error = writer->flush()) {
    Failure failure = remove_broken_file(target, fmt::format("sync failed: {}", os_text(error)));
    writer->close();
    return failure;
  }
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
      if (step == 0) break;
      got += step;
    }
    if (got < chunk) {
      return remove_broken_file(
          target, fmt::format("read-back short: got {} of {} at offset {}", got, chunk, offset));
    }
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
  if (auto written = write_through(app, target, content, files); !written) return written;
  return read_back(app, target, content, files);
}

Result<void> place_verified_file(const AppHandle& app, const fs::path& folder,
                                 const std::string& name, std::span<const std::uint8_t> content,
                                 const std::function<Result<void>(const fs::path&)>& remove_old,
                                 const DriveFileAccess& files) {
  remove_stale_temporaries(folder);
  const fs::path temporary = folder / temporary_name();
  if (auto written = write_and_verify(app, temporary, content, files); !written) return written;
  // The new file takes its name before anything it replaces goes, so a crash at any
  // point leaves the old file or the new one in the folder, never only a hidden one.
  const fs::path placed = folder / name;
  if (const std::error_code error = platform::rename_replacing(temporary, placed)) {
    return remove_broken_file(temporary, fmt::format("rename failed: {}", os_text(error)));
  }
  // Ejecting flushes the drive as well; this only narrows the window before that.
  (void)platform::sync_folder(folder);
  return remove_old(placed);
}

bool is_placed_file(const fs::path& path, const fs::path& placed) {
  std::error_code error;
  return fs::equivalent(path, placed, error) && !error;
}

bool is_placement_temporary_name(std::string_view file_name) {
  return file_name.size() > TEMPORARY_PREFIX.size() + TEMPORARY_SUFFIX.size() &&
         file_name.substr(0, TEMPORARY_PREFIX.size()) == TEMPORARY_PREFIX &&
         file_name.substr(file_name.size() - TEMPORARY_SUFFIX.size()) == TEMPORARY_SUFFIX;
}

}  // namespace vesparo
