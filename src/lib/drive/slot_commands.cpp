/*
 * Manages the slot folders of the pedal's drive. Listing walks each slot folder, picks its WAV
 * file with pick_slot_wav and describes it from its parsed header, and any other WAV files become
 * extras. An import converts a library file before taking drive_write_lock; then, under the lock,
 * it finds or creates the slot folder and hands the bytes to place_verified_file with the slot's
 * PlacementRule. Import, export and delete all take that same lock, so each one waits while
 * another holds it.
 */
#include "lib/drive/slot_commands.hpp"

#include "base/text_forms.hpp"
#include "conversion/sample_conversion.hpp"
#include "formats/slot_file_status.hpp"
#include "formats/wav_file.hpp"
#include "lib/drive/drive_folders.hpp"
#include "lib/drive/drive_lock.hpp"
#include "lib/drive/source_files.hpp"
#include "lib/library/file_names.hpp"
#include "lib/library/local_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <mutex>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t SLOT_STEM_MAX_BYTES = 40;

WavInfo describe_slot_file(const std::string& kind, const fs::path& path) {
  WavInfo info;
  info.file_name = file_name_text(path);
  std::error_code size_error;
  // A size that cannot be read is shown as 0 rather than failing the entry.
  std::uintmax_t size = fs::file_size(path, size_error);
  info.size = size_error ? 0 : size;

  platform::ReadableFile file;
  std::string unreadable;
  std::optional<WavHeader> header;
  // Opened without following a link, as every file on the drive is.
  if (auto error = file.open(path)) {
    unreadable = platform::os_error_text(error);
  } else {
    FileSource source(file);
    if (Result<WavHeader> parsed = parse_wav(source)) {
      header = *parsed;
    } else {
      unreadable = parsed.error();
    }
  }
  // A file that cannot be opened or parsed gets only its name, size and reason, and its format
  // fields keep their defaults.
  if (!header) {
    info.detail = fmt::format("unreadable: {}", unreadable);
    return info;
  }
  SlotFileStatus status = wav_slot_status(kind, *header);
  info.channels = header->channels;
  info.sample_rate = header->sample_rate;
  info.bits = header->bits;
  info.frames = header->frames;
  info.icmt = header->icmt;
  info.valid = status.valid;
  info.detail = std::move(status.detail);
  return info;
}

// The slot folder, created under its upper-case name when the slot has none yet.
Result<fs::path> slot_folder_for_import(const std::string& kind, std::uint8_t slot) {
  // An existing slot folder is used as found. Only when slot_dir finds none is a folder made, and
  // only inside a kind folder that already exists.
  Result<std::optional<fs::path>> found = slot_dir(kind, slot);
  if (!found) return found.failure();
  if (*found) return **found;
  Result<std::string> kind_name = drive_kind_dir_name(kind);
  if (!kind_name) return kind_name.failure();
  Result<fs::path> root = drive_root();
  if (!root) return root.failure();
  Result<std::optional<fs::path>> kind_folder = find_child_ignore_case(*root, *kind_name);
  if (!kind_folder) return kind_folder.failure();
  if (!*kind_folder) return fail("no {} folder", *kind_name);
  // The new name joins the kind's folder name and the slot number with no separator: for slot 3 it
  // is that name followed by "3".
  fs::path folder = **kind_folder / fmt::format("{}{}", *kind_name, slot);
  std::error_code error;
  fs::create_directory(folder, error);
  // A link that appeared under the name meanwhile is not gone into.
  if (!error && fs::is_symlink(fs::symlink_status(folder, error)))
    return drive_link_refusal(folder);
  // An error from the status check above also lands here and is reported as a mkdir failure.
  if (error) return fail("mkdir failed: {}", platform::os_error_text(error));
  return folder;
}

}  // namespace

std::optional<std::size_t> pick_slot_wav(std::span<const fs::path> wav_files) {
  for (std::size_t i = 0; i < wav_files.size(); ++i) {
    // Example: for "._a.wav", "b.wav", "c.wav" the answer is 1; for an empty list, or one of only
    // "._" names, there is none.
    if (!is_apple_double_name(file_name_text(wav_files[i]))) return i;
  }
  return std::nullopt;
}

Result<ConvertedWav> convert_for_kind(std::string_view kind, ByteSource& file, TableMethod method) {
  if (kind == "sample") return convert_sample_wav(file);
  if (kind == "table") return convert_table_wav(file, method);
  return fail("unknown storage kind: {}", kind);
}

std::string slot_file_stem(const fs::path& source) {
  // A path without a file name falls back to "wave". With the 40-byte cut below, the slot file's
  // name is at most 44 bytes including ".wav".
  std::string stem = source.filename().empty() ? std::string("wave") : path_text(source.stem());
  stem = sanitize_file_name(stem);
  // Sanitised stems are ASCII, so the cut never splits a character.
  if (stem.size() > SLOT_STEM_MAX_BYTES) stem.resize(SLOT_STEM_MAX_BYTES);
  return stem;
}

Result<std::vector<StorageSlot>> storage_slots(const std::string& kind) {
  if (auto checked = check_storage_kind(kind); !checked) return checked.failure();
  Result<fs::path> kind_folder = drive_kind_dir(kind);
  if (!kind_folder) return kind_folder.failure();
  std::vector<StorageSlot> slots;
  for (std::uint8_t n = 1; n <= SLOT_COUNT; ++n) {
    Result<std::optional<fs::path>> folder = slot_dir_in(*kind_folder, kind, n);
    // A missing slot folder leaves the entry with no WAV and no extras.
    StorageSlot entry{kind, n, std::nullopt, {}};
    if (!folder) {
      // A slot folder the pedal cannot use (a link) is shown as such; the others still are.
      WavInfo unusable;
      unusable.file_name = fmt::format("{}{}", *drive_kind_dir_name(kind), n);
      unusable.detail = folder.error();
      entry.wav = std::move(unusable);
    } else if (*folder) {
      Result<std::vector<fs::path>> files = list_wav_files(**folder);
      // Unlike an unusable slot folder, a failed listing of a slot's files fails the whole answer.
      if (!files) return files.failure();
      std::optional<std::size_t> picked = pick_slot_wav(*files);
      // Every file other than the picked one is an extra, "._" files included; when nothing was
      // picked, all of them are.
      for (std::size_t i = 0; i < files->size(); ++i) {
        if (i != picked) entry.extra_files.push_back(file_name_text((*files)[i]));
      }
      if (picked) entry.wav = describe_slot_file(kind, (*files)[*picked]);
    }
    slots.push_back(std::move(entry));
  }
  return slots;
}

Result<std::string> storage_import_wav(const AppHandle& app, const std::string& kind,
                                       std::uint8_t slot, const std::string& path,
                                       const std::optional<std::string>& method) {
  return import_wav_into_slot(app, kind, slot, path, method, device_file_access());
}

Result<std::string> import_wav_into_slot(const AppHandle& app, const std::string& kind,
                                         std::uint8_t slot, const std::string& path,
                                         const std::optional<std::string>& method,
                                         const DriveFileAccess& files) {
  // When no method is given, "auto" is parsed, and a bad method fails before any file is opened.
  Result<TableMethod> table_method = parse_table_method(method.value_or("auto"));
  if (!table_method) return table_method.failure();
  // The source must resolve to a path inside the library folder, after links and ".." have been
  // resolved.
  Result<fs::path> source = library_source(app, path);
  if (!source) return source.failure();
  platform::ReadableFile file;
  if (auto error = open_source_file(*source, file)) {
    return fail("read failed: {}", platform::os_error_text(error));
  }
  // The conversion runs before the drive is touched, and outside the drive's lock.
  FileSource samples(file);
  Result<ConvertedWav> converted = convert_for_kind(kind, samples, *table_method);
  if (!converted) return converted.failure();

  // The lock is held from finding or creating the folder until the AppleDouble clean-up, so export
  // and delete, which take the same lock, wait until the placement is done.
  std::lock_guard lock(drive_write_lock());
  Result<fs::path> folder = slot_folder_for_import(kind, slot);
  if (!folder) return folder.failure();
  const std::string stem = slot_file_stem(*source);
  const std::string name = stem + ".wav";
  // The old files go only once the new one has been verified, so the slot never holds
  // a partial file, and never two once an interrupted placement has been finished.
  Result<void> placed =
      place_verified_file(app, *folder, name, slot_placement_rule(kind), converted->wav, files);
  if (!placed) return placed.failure();
  // Stray "._" files are cleared only after a successful placement.
  remove_apple_double(*folder);
  return fmt::format("{}.wav \u2014 {}", stem, converted->note);
}

Result<std::string> storage_export_slot(const AppHandle& app, const std::string& kind,
                                        std::uint8_t slot) {
  std::lock_guard lock(drive_write_lock());
  Result<std::optional<fs::path>> folder = slot_dir(kind, slot);
  if (!folder) return folder.failure();
  // Unlike delete, export treats a missing slot folder as an error.
  if (!*folder) return fail("slot {} folder is missing", slot);
  Result<std::vector<fs::path>> files = list_wav_files(**folder);
  if (!files) return files.failure();
  std::optional<std::size_t> picked = pick_slot_wav(*files);
  if (!picked) return fail("no .wav in slot {}", slot);
  const fs::path& slot_file = (*files)[*picked];
  platform::ReadableFile file;
  if (auto error = file.open(slot_file)) {
    return fail("read failed: {}", platform::os_error_text(error));
  }
  // Whatever the drive's name holds, the copy gets one the local folders take.
  const std::string stem = slot_file.filename().empty()
                               ? std::string("slot")
                               : local_file_stem(path_text(slot_file.stem()));
  Result<fs::path> local = local_kind_dir(app, kind);
  if (!local) return local.failure();
  return copy_unique_file(*local, stem, "wav", file);
}

Result<std::vector<std::string>> storage_delete_slot(const std::string& kind, std::uint8_t slot) {
  std::lock_guard lock(drive_write_lock());
  Result<std::optional<fs::path>> folder = slot_dir(kind, slot);
  if (!folder) return folder.failure();
  std::vector<std::string> removed;
  if (!*folder) return removed;
  Result<std::vector<fs::path>> files = list_wav_files(**folder);
  if (!files) return files.failure();
  // Every WAV file goes, "._" ones included. The first removal that fails ends the command, and
  // the files already removed are not reported.
  for (const auto& file : *files) {
    if (auto error = platform::remove_file(file)) {
      return fail("remove failed: {}", platform::os_error_text(error));
    }
    removed.push_back(file_name_text(file));
  }
  remove_apple_double(**folder);
  return removed;
}

}  // namespace vesparo
