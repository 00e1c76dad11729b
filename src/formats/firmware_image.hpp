#pragma once
// Checks of a firmware update image for the pedal: its 8-byte header against the
// pedal's memory map, and its SHA-256 digest against the text of a ".sha256" sidecar.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace vesparo {

inline constexpr std::size_t UPDATE_IMAGE_HEADER_SIZE = 8;
inline constexpr std::uint64_t APP_AREA_LIMIT = 0x1E0000;
inline constexpr std::uint64_t NOR_BLOCK_SIZE = 0x10000;
inline constexpr std::uint64_t FAT_AREA_START = 0x01680000;

// No firmware is shorter: its start-up code and vector table alone take more. A shorter
// type F image could only be a stub or a cut-off file.
inline constexpr std::uint64_t FIRMWARE_PAYLOAD_MIN = 1024;

// No image the pedal takes is longer: the largest is a NOR data image reaching from
// address 0 to the FAT area. Every longer file breaks one of the header's rules.
inline constexpr std::uint64_t FIRMWARE_IMAGE_MAX_BYTES = UPDATE_IMAGE_HEADER_SIZE + FAT_AREA_START;

// A description of an image the pedal can take ("firmware update image (1920 KB)"), or
// the rule it breaks.
Result<std::string> check_update_image(std::span<const std::uint8_t> image);

// The same from the image's length and its first bytes (at least the header's 8, or the
// whole image when it is shorter), so a file need not be read to be judged.
Result<std::string> check_update_header(std::span<const std::uint8_t> head, std::uint64_t length);

// Two lower-case hex digits per byte, in byte order.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// The SHA-256 digest of `bytes` as 64 lower-case hex digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// Whether the sidecar text `sidecar` begins with the digest of `image` (64 hex digits in
// either case, then white space or the end); otherwise why not.
Result<void> check_sha256_text(std::span<const std::uint8_t> sidecar,
                               std::span<const std::uint8_t> image);

}  // namespace vesparo
