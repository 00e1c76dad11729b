#pragma once
// Firmware image files with their ".sha256" sidecars, as the firmware lists show them.

#include "base/result.hpp"
#include "lib/drive/drive_records.hpp"
#include "platform/safe_files.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace vesparo {

// A sidecar holds a digest and a file name, perhaps a list of them; a larger file is
// refused unread.
inline constexpr std::uint64_t SIDECAR_MAX_BYTES = std::uint64_t{1} << 20;

// The sidecar of an image file: "<name>.sha256" beside it, else the name with its
// extension replaced by "sha256"; nothing when neither exists. One that exists but is
// no regular file (a link, a pipe, a folder) is refused with "{} is not a plain file",
// never passed over.
Result<std::optional<std::filesystem::path>> find_sha256_sidecar(
    const std::filesystem::path& image_path);

// The sidecar's bytes, read without following a link; fails with "{}" the system's text.
std::error_code read_sha256_sidecar(const std::filesystem::path& sidecar,
                                    std::vector<std::uint8_t>& bytes);

enum class SidecarCheck { no_sidecar, matched };

// Checks `image` against its sidecar, when it has one.
Result<SidecarCheck> check_sha256_sidecar(const std::filesystem::path& image_path,
                                          std::span<const std::uint8_t> image);

// The image's description, with ", sha256 OK ✓" when a sidecar matched; or why the
// pedal should not get it.
Result<std::string> describe_firmware_image(const std::filesystem::path& image_path,
                                            std::span<const std::uint8_t> image);

// The bytes of an image file: all of them, or only the header when the file is longer
// than any image, which is enough to refuse it.
std::error_code read_firmware_file(const platform::ReadableFile& file,
                                   std::vector<std::uint8_t>& image);

// describe_firmware_image of what read_firmware_file read.
Result<std::string> describe_firmware_file(const std::filesystem::path& image_path,
                                           const platform::ReadableFile& file,
                                           std::span<const std::uint8_t> image);

// The list entry of one image file. Never fails: problems go into `valid` and `detail`.
// A file longer than any image is judged by its header and length alone.
FirmwareFile firmware_file_entry(const std::filesystem::path& path);

}  // namespace vesparo
