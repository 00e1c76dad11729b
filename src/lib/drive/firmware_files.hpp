#pragma once
// Firmware image files with their ".sha256" sidecars, as the firmware lists show them.

#include "lib/core/result.hpp"
#include "lib/drive/drive_records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vesparo {

// The sidecar of an image file: "<name>.sha256" beside it, else the name with its
// extension replaced by "sha256"; nothing when neither is a regular file.
std::optional<std::filesystem::path> find_sha256_sidecar(const std::filesystem::path& image_path);

enum class SidecarCheck { no_sidecar, matched };

// Checks `image` against its sidecar, when it has one.
Result<SidecarCheck> check_sha256_sidecar(const std::filesystem::path& image_path,
                                          std::span<const std::uint8_t> image);

// The image's description, with ", sha256 OK ✓" when a sidecar matched; or why the
// pedal should not get it.
Result<std::string> describe_firmware_image(const std::filesystem::path& image_path,
                                            std::span<const std::uint8_t> image);

// The list entry of one image file. Never fails: problems go into `valid` and `detail`.
FirmwareFile firmware_file_entry(const std::filesystem::path& path);

}  // namespace vesparo
