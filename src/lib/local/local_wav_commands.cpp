#include "lib/local/local_wav_commands.hpp"

#include "base/text_forms.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/wav_file.hpp"
#include "lib/drive/drive_folders.hpp"
#include "lib/drive/slot_commands.hpp"
#include "lib/drive/source_files.hpp"
#include "lib/library/local_folders.hpp"
#include "lib/library/preset_library.hpp"
#include "lib/local/listing_progress.hpp"
#include "lib/local/trial_conversions.hpp"
#include "platform/os_error.hpp"

#include <memory>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// The list entry of one WAV file with the verdict of a trial conversion; nothing when the
// file cannot be read.
std::optional<LocalWavEntry> local_wav_entry(const fs::path& folder, const fs::path& path,
                                             const std::string& kind, TableMethod method) {
  platform::ReadableFile file;
  if (open_source_file(path, file)) return std::nullopt;
  FileSource source(file);

  LocalWavEntry entry;
  entry.file_name = file_name_text(path);
  entry.path = path_text(folder / path.filename());
  entry.size = file.size();
  entry.modified_ms = modified_ms(file.modified());
  if (Result<WavHeader> header = parse_wav(source)) {
    entry.channels = header->channels;
    entry.sample_rate = header->sample_rate;
    entry.bits = header->bits;
    entry.frames = header->frames;
  }
  Result<ConvertedWav> trial = convert_for_kind(kind, source, method);
  if (trial) {
    entry.importable = true;
    entry.note = std::move(trial->note);
    if (trial->has_f0) entry.f0 = trial->f0;
    entry.converted = trial->converted;
  } else {
    entry.note = trial.error();
  }
  return entry;
}

// What converting the file holds at most, read from its header alone, so that its piece
// takes a worker only once that much can be drawn.
std::uint64_t listing_cost(const fs::path& path, const std::string& kind, TableMethod method) {
  platform::ReadableFile file;
  if (open_source_file(path, file)) return 0;
  FileSource source(file);
  std::optional<WavHeader> header;
  if (Result<WavHeader> parsed = parse_wav(source)) header = *parsed;
  return trial_conversion_cost(kind, header, method);
}

// What a listing's pieces fill in; shared with them, since a piece under way outlives
// the listing when the program ends.
struct Listed {
  std::vector<fs::path> paths;
  std::vector<std::optional<LocalWavEntry>> entries;
};

}  // namespace

Result<std::vector<LocalWavEntry>> storage_local_list(const AppHandle& app, const std::string& kind,
                                                      const std::optional<std::string>& method) {
  if (auto checked = check_storage_kind(kind); !checked) return checked.failure();
  Result<TableMethod> table_method = parse_table_method(method.value_or("auto"));
  if (!table_method) return table_method.failure();
  Result<fs::path> folder = local_kind_dir(app, kind);
  if (!folder) return folder.failure();

  std::error_code error;
  fs::directory_iterator listing(*folder, error);
  if (error) return fail("read dir failed: {}", platform::os_error_text(error));
  std::vector<fs::path> paths;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    const std::string name = file_name_text(path);
    if (!has_extension(name, "wav") || is_apple_double_name(name)) continue;
    std::error_code status_error;
    if (!fs::is_regular_file(listing->status(status_error)) || status_error) continue;
    paths.push_back(path);
  }

  // Each file is read and converted on its own: the slow part, spread over the workers
  // every listing shares, as many at a time as the one memory budget allows.
  auto listed = std::make_shared<Listed>();
  listed->entries.resize(paths.size());
  auto progress = std::make_shared<ListingProgress>(app.events(), kind, paths.size());
  std::vector<ConversionPiece> pieces;
  pieces.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    pieces.push_back({listing_cost(paths[i], kind, *table_method),
                      [listed, progress, i, folder = *folder, kind, method = *table_method] {
                        listed->entries[i] =
                            local_wav_entry(folder, listed->paths[i], kind, method);
                        progress->file_checked();
                      }});
  }
  listed->paths = std::move(paths);
  Result<void> ran = trial_conversion_workers().run(std::move(pieces));
  progress->end();
  if (!ran) return ran.failure();
  std::vector<LocalWavEntry> entries;
  for (auto& entry : listed->entries) {
    if (entry) entries.push_back(std::move(*entry));
  }
  sort_newest_first(entries);
  return entries;
}

Result<std::string> storage_local_reveal(const AppHandle& app, const std::string& kind) {
  Result<fs::path> folder = local_kind_dir(app, kind);
  if (!folder) return folder.failure();
  return reveal_folder(*folder);
}

}  // namespace vesparo
