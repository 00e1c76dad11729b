#pragma once
// The folders of the pedal's drive and the local staging folders, found afresh on
// every call: the drive's SAMPLE and TABLE folders with their ten slot folders each,
// its Firmware folder, and the library's samples, tables and firmware folders.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

inline constexpr std::uint8_t SLOT_COUNT = 10;

// Whether `kind` is a storage kind: exactly "sample" or "table".
bool is_storage_kind(std::string_view kind);
Result<void> check_storage_kind(std::string_view kind);

// "SAMPLE" or "TABLE"; fails with "unknown storage kind: {}".
Result<std::string> drive_kind_dir_name(std::string_view kind);

// The root of the mounted pedal drive; "VESPARO drive is not mounted" without one.
Result<std::filesystem::path> drive_root();

// The drive's SAMPLE or TABLE folder; a drive without it was not formatted by the pedal.
Result<std::filesystem::path> drive_kind_dir(std::string_view kind);

// The folder of slot `slot` of the kind inside `kind_folder`, or nothing when it does
// not exist; a link of its name is refused (find_child_ignore_case).
Result<std::optional<std::filesystem::path>> slot_dir_in(const std::filesystem::path& kind_folder,
                                                         std::string_view kind, std::uint8_t slot);

// The folder of slot `slot` (1-10) of the kind, or nothing when the slot folder does
// not exist. A drive without the kind's folder was not formatted by the pedal.
Result<std::optional<std::filesystem::path>> slot_dir(std::string_view kind, std::uint8_t slot);

// The child folder of `folder` whose name equals `wanted` ignoring ASCII case, as the
// name is stored; nothing when there is none or the folder cannot be listed. Links are
// never followed: a link of that name, with no folder beside it, is refused with
// drive_link_refusal, since on the drive it could only lead somewhere else.
Result<std::optional<std::filesystem::path>> find_child_ignore_case(
    const std::filesystem::path& folder, std::string_view wanted);

// "{} is a link; links on the pedal's drive are not followed"
Failure drive_link_refusal(const std::filesystem::path& link);

// The drive's Firmware folder, created when missing.
Result<std::filesystem::path> drive_firmware_dir();

// Deletes the files of `folder` whose names begin with "._" (companion files another
// system leaves next to each file it copies). Never fails; what cannot go stays.
void remove_apple_double(const std::filesystem::path& folder);

// The library's "samples" or "tables" folder, created when missing.
Result<std::filesystem::path> local_kind_dir(const AppHandle& app, std::string_view kind);
// The library's "firmware" folder, created when missing.
Result<std::filesystem::path> local_firmware_dir(const AppHandle& app);

// The folder's regular files with the extension "wav" / "bin" in any case, sorted by
// path; fails with "read dir failed: {}". Links are passed over, not followed.
Result<std::vector<std::filesystem::path>> list_wav_files(const std::filesystem::path& folder);
Result<std::vector<std::filesystem::path>> list_bin_files(const std::filesystem::path& folder);

// The file names the drive's loaders pass over: those beginning with "._".
bool is_apple_double_name(std::string_view file_name);

// Whether the name's extension (after its last dot, a leading dot not counting) is
// `extension` ignoring ASCII case.
bool has_extension(std::string_view file_name, std::string_view extension);

bool equals_ignoring_ascii_case(std::string_view left, std::string_view right);

}  // namespace vesparo
