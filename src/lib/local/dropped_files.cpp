#include "lib/local/dropped_files.hpp"

#include "base/text_forms.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/firmware_image.hpp"
#include "formats/wav_file.hpp"
#include "lib/drive/firmware_files.hpp"
#include "lib/drive/source_files.hpp"
#include "lib/library/file_names.hpp"
#include "lib/library/local_folders.hpp"
#include "lib/library/preset_library.hpp"
#include "lib/local/conversion_workers.hpp"
#include "lib/local/trial_conversions.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <atomic>
#include <variant>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

struct DropKind {
  std::string_view kind;
  std::string_view folder;  // inside the library folder; empty for the folder itself
  std::string_view extension;
};

constexpr DropKind DROP_KINDS[] = {
    {"preset", "", "vps"},
    {"sample", "samples", "wav"},
    {"table", "tables", "wav"},
    {"firmware", "firmware", "bin"},
};

std::atomic<bool> copies_stopped{false};

bool copy_stop_asked() {
  return copies_stopped.load();
}

const DropKind* find_drop_kind(std::string_view kind) {
  for (const auto& known : DROP_KINDS) {
    if (known.kind == kind) return &known;
  }
  return nullptr;
}

std::string os_text(const std::error_code& error) {
  return platform::os_error_text(error);
}

// A dropped file may have been its owner's alone; its copy in the library is, whatever
// the source allowed.
constexpr platform::NewFileAccess PRIVATE_COPY = platform::NewFileAccess::owner_only;

// The item's outcome: the copy's name, or the reason it was not copied.
struct Outcome {
  std::optional<std::string> saved;
  std::string note;
};

// The last component of a dropped path: trailing separators and "." components do not
// count, and a path that ends in ".." or is a root has none, so it shows whole.
std::string dropped_file_name(const std::string& text) {
  fs::path last;
  for (const auto& part : fs::path(text)) {
    if (!part.empty() && part != ".") last = part;
  }
  if (last.empty() || last == ".." || last.has_root_directory()) return text;
  return path_text(last);
}

Outcome failed(std::string note) {
  return Outcome{std::nullopt, std::move(note)};
}

Outcome saved_as(const std::string& written_path, std::string note) {
  return Outcome{file_name_text(fs::path(written_path), written_path), std::move(note)};
}

// Copies the image's sidecar next to the copy at `written`, when the image has one.
Outcome copy_sidecar(const fs::path& source, const fs::path& written, Outcome outcome) {
  Result<std::optional<fs::path>> sidecar = find_sha256_sidecar(source);
  if (!sidecar) return failed(fmt::format("read sidecar failed: {}", sidecar.error()));
  if (!*sidecar) return outcome;
  std::vector<std::uint8_t> text;
  if (auto error = read_sha256_sidecar(**sidecar, text)) {
    return failed(fmt::format("read sidecar failed: {}", os_text(error)));
  }
  fs::path target = written;
  target += ".sha256";
  if (auto error = platform::replace_file(target, text)) {
    return failed(fmt::format("write sidecar failed: {}", os_text(error)));
  }
  outcome.note = fmt::format("{}, sha256 sidecar copied", outcome.note);
  return outcome;
}

// What every kind shares: the source opened, the destination folder made, and the
// name the copy starts from.
struct OpenedDrop {
  fs::path source;
  fs::path destination;
  platform::ReadableFile file;
  std::string stem;
  std::string_view extension;
};

Outcome read_failed(const std::error_code& error) {
  return failed(fmt::format("read failed: {}", os_text(error)));
}

Outcome import_preset(OpenedDrop& drop) {
  if (drop.file.size() != PRESET_IMAGE_SIZE) {
    return failed(fmt::format("not a preset (.vps must be exactly {} bytes, got {})",
                              PRESET_IMAGE_SIZE, drop.file.size()));
  }
  std::vector<std::uint8_t> bytes(PRESET_IMAGE_SIZE);
  if (auto read_error = drop.file.read_at(0, bytes)) return read_failed(read_error);
  Result<std::string> written =
      write_unique_file(drop.destination, drop.stem, drop.extension, bytes, PRIVATE_COPY);
  if (!written) return failed(written.error());
  return saved_as(*written, "");
}

Outcome import_wav(OpenedDrop& drop, std::string_view kind, TableMethod method) {
  // The trial and the copy read one open file, so the verdict is about what was copied.
  auto file = std::make_shared<const platform::ReadableFile>(std::move(drop.file));
  FileSource wav(*file);
  Result<WavHeader> header = parse_wav(wav);
  if (!header) return failed(fmt::format("not a valid WAV: {}", header.error()));
  // The conversion a listing runs, drawing on the same budget and workers.
  Result<ConvertedWav> trial = trial_conversion(kind, file, *header, method);
  std::string note = trial ? std::move(trial->note)
                           : fmt::format("copied \u2014 not importable yet: {}", trial.error());
  // A recording of any length is copied a piece at a time, never held whole.
  Result<std::string> written =
      copy_unique_file(drop.destination, drop.stem, drop.extension, *file, copy_stop_asked);
  if (!written) return failed(copy_stop_asked() ? STOPPED_TEXT : written.error());
  return saved_as(*written, std::move(note));
}

// Copied first, checked afterwards, so a broken image still lands where the user can
// look at it; but a file longer than any image is no image at all, and is not copied.
Outcome import_firmware(OpenedDrop& drop) {
  if (drop.file.size() > FIRMWARE_IMAGE_MAX_BYTES) {
    return failed(fmt::format("too large for a firmware image ({} bytes, at most {})",
                              drop.file.size(), FIRMWARE_IMAGE_MAX_BYTES));
  }
  std::vector<std::uint8_t> bytes(drop.file.size());
  if (auto read_error = drop.file.read_at(0, bytes)) return read_failed(read_error);
  Result<std::string> written =
      write_unique_file(drop.destination, drop.stem, drop.extension, bytes, PRIVATE_COPY);
  if (!written) return failed(written.error());
  std::string note;
  if (Result<std::string> description = check_update_image(bytes); !description) {
    note = fmt::format("copied \u2014 invalid: {}", description.error());
  } else if (Result<SidecarCheck> sidecar = check_sha256_sidecar(drop.source, bytes); !sidecar) {
    note = fmt::format("copied \u2014 {}", sidecar.error());
  } else if (*sidecar == SidecarCheck::matched) {
    note = fmt::format("{}, sha256 OK \u2713", *description);
  } else {
    note = *description;
  }
  // The answered path is text, where folder names that are no valid UTF-8 read as
  // replacement characters; the copy's own name came from text, so it is exact.
  const fs::path copy = drop.destination / fs::path(*written).filename();
  return copy_sidecar(drop.source, copy, saved_as(*written, std::move(note)));
}

// Opens the dropped file for `kind` and makes its folder in the library; an outcome
// when that fails.
std::variant<OpenedDrop, Outcome> open_drop(const fs::path& library, const fs::path& path,
                                            const DropKind& kind) {
  OpenedDrop drop;
  drop.destination = kind.folder.empty() ? library : library / kind.folder;
  drop.extension = kind.extension;
  std::error_code error;
  fs::create_directories(drop.destination, error);
  if (error) return failed(fmt::format("create dir failed: {}", os_text(error)));

  if (auto resolve_error = resolve_existing(path, drop.source)) {
    return failed(fmt::format("source not found: {}", os_text(resolve_error)));
  }
  fs::path canonical_destination;
  if (!resolve_existing(drop.destination, canonical_destination) &&
      drop.source.parent_path() == canonical_destination) {
    return failed("already in the library");
  }
  if (auto read_error = open_source_file(drop.source, drop.file)) return read_failed(read_error);
  // Named so the library can manage the copy: a hidden, dotted or control-laden name
  // would be listed but refused by rename and delete.
  drop.stem =
      drop.source.filename().empty() ? "file" : local_file_stem(path_text(drop.source.stem()));
  return drop;
}

// Each kind reads only what its check needs; the size is known before any of it.
Outcome import_one(const fs::path& library, const DropItem& item, TableMethod method) {
  const fs::path path = path_argument(item.path);
  std::error_code status_error;
  if (!path.empty() && fs::is_directory(path, status_error)) {
    return failed("folders can't be imported");
  }
  const DropKind* kind = find_drop_kind(item.kind);
  if (kind == nullptr) return failed(fmt::format("unknown drop kind: {}", item.kind));

  auto opened = open_drop(library, path, *kind);
  if (auto* outcome = std::get_if<Outcome>(&opened)) return std::move(*outcome);
  OpenedDrop& drop = std::get<OpenedDrop>(opened);
  if (kind->kind == "preset") return import_preset(drop);
  if (kind->kind == "sample" || kind->kind == "table") return import_wav(drop, kind->kind, method);
  return import_firmware(drop);
}

}  // namespace

Result<std::vector<DropResult>> import_dropped(const AppHandle& app,
                                               const std::vector<DropItem>& items,
                                               const std::optional<std::string>& method) {
  Result<fs::path> library = library_dir(app);
  if (!library) return library.failure();
  Result<TableMethod> table_method = parse_table_method(method.value_or("auto"));
  if (!table_method) return table_method.failure();

  std::vector<DropResult> results;
  for (const auto& item : items) {
    Outcome outcome =
        copy_stop_asked() ? failed(STOPPED_TEXT) : import_one(*library, item, *table_method);
    DropResult result;
    result.file_name = dropped_file_name(item.path);
    result.kind = item.kind;
    result.ok = outcome.saved.has_value();
    result.saved = std::move(outcome.saved);
    result.note = std::move(outcome.note);
    results.push_back(std::move(result));
  }
  return results;
}

void stop_dropped_file_copies() {
  copies_stopped.store(true);
}

}  // namespace vesparo
