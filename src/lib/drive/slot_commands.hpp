#pragma once
// The ten sample and ten table slots on the pedal's drive: listing, filling from the
// local library, copying out and emptying.

#include "base/result.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/converted_wav.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/drive/drive_records.hpp"
#include "lib/drive/verified_write.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

// The slot's file among its WAV files (sorted by path): the first not named "._…".
std::optional<std::size_t> pick_slot_wav(std::span<const std::filesystem::path> wav_files);

// The ten slots of the kind, 1 to 10.
Result<std::vector<StorageSlot>> storage_slots(const std::string& kind);

// Converts the library file `path` for the kind and places it into the slot, replacing
// the slot's WAV files once the new file has been verified. Answers "{}.wav — {}".
Result<std::string> storage_import_wav(const AppHandle& app, const std::string& kind,
                                       std::uint8_t slot, const std::string& path,
                                       const std::optional<std::string>& method);
Result<std::string> import_wav_into_slot(const AppHandle& app, const std::string& kind,
                                         std::uint8_t slot, const std::string& path,
                                         const std::optional<std::string>& method,
                                         const DriveFileAccess& files);

// Copies the slot's file unchanged into the local folder of its kind; answers its path.
Result<std::string> storage_export_slot(const AppHandle& app, const std::string& kind,
                                        std::uint8_t slot);

// Deletes the slot's WAV files; answers their names.
Result<std::vector<std::string>> storage_delete_slot(const std::string& kind, std::uint8_t slot);

// Converts a WAV file for a slot of the kind ("sample", or "table" by `method`),
// reading only what the conversion needs.
Result<ConvertedWav> convert_for_kind(std::string_view kind, ByteSource& file, TableMethod method);

// The name a slot file gets from its source: the sanitised stem, at most 40 bytes.
std::string slot_file_stem(const std::filesystem::path& source);

}  // namespace vesparo
