/*
 * Builds the PlacementRule of each drive folder: an extension, and a check that opens the file at
 * a path and judges it before it may stay there. Slot files are parsed as WAV and must pass the
 * pedal's layout, sample-rate and slot checks, in that order. Firmware files are judged from their
 * header and true length only.
 */
#include "lib/drive/placement_rules.hpp"

#include "formats/audio_limits.hpp"
#include "formats/firmware_image.hpp"
#include "formats/slot_file_status.hpp"
#include "formats/wav_file.hpp"
#include "formats/wav_layout.hpp"
#include "lib/drive/source_files.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

Result<void> open_placed_file(const fs::path& path, platform::ReadableFile& file) {
  if (auto error = file.open(path)) return fail("unreadable: {}", platform::os_error_text(error));
  return {};
}

Result<void> check_slot_file(const std::string& kind, const fs::path& path) {
  platform::ReadableFile file;
  if (auto opened = open_placed_file(path, file); !opened) return opened;
  FileSource source(file);
  Result<WavHeader> header = parse_wav(source);
  if (!header) return fail("unreadable: {}", header.error());
  if (!has_pedal_layout(source)) return fail("not laid out as the pedal reads a WAV file");
  if (!is_pedal_sample_rate(header->sample_rate)) {
    return fail("{}Hz (only 44.1/48/22.05/24 kHz)", header->sample_rate);
  }
  SlotFileStatus status = wav_slot_status(kind, *header);
  if (!status.valid) return fail("{}", status.detail);
  return {};
}

Result<void> check_firmware_file(const fs::path& path) {
  platform::ReadableFile file;
  if (auto opened = open_placed_file(path, file); !opened) return opened;
  // Only the header is read: a 10-byte file yields 10 bytes, and any longer file yields at most
  // UPDATE_IMAGE_HEADER_SIZE. The real length goes to check_update_header separately.
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(file.size(), UPDATE_IMAGE_HEADER_SIZE));
  if (auto error = file.read_at(0, head)) {
    return fail("unreadable: {}", platform::os_error_text(error));
  }
  if (auto checked = check_update_header(head, file.size()); !checked) return checked.failure();
  return {};
}

}  // namespace

PlacementRule slot_placement_rule(std::string_view kind) {
  // The kind is copied into the lambda, since the view passed in may not outlive the returned
  // rule.
  return PlacementRule{"wav", [kind = std::string(kind)](const fs::path& path) {
                         return check_slot_file(kind, path);
                       }};
}

PlacementRule firmware_placement_rule() {
  return PlacementRule{"bin", check_firmware_file};
}

}  // namespace vesparo
