/*
 * Judges a pedal update image by its 8-byte header and checks its digest against a sidecar. The
 * first four bytes must match a fixed magic, and the high nibble of byte 4 selects firmware (F) or
 * NOR data (D), each with its own size and placement bounds. check_update_image passes only the
 * header bytes and the total length to check_update_header, so a large file need not be read
 * whole. The digest check parses the sidecar's first token, hashes the image with libsodium and
 * compares the lower-case hex.
 */
#include "formats/firmware_image.hpp"

#include "base/text_forms.hpp"
#include "base/utf8_text.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "base/number_text.hpp"

namespace vesparo {

namespace {

constexpr std::array<std::uint8_t, 4> IMAGE_MAGIC = {0x87, 0x77, 0xEF, 0xFC};
constexpr std::size_t SHA256_HEX_LENGTH = 64;

bool is_lower_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// libsodium is initialised once per process through a function-local static. Every later call only
// rechecks the stored result, and it throws if initialisation failed.
void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

Result<std::string> check_update_image(std::span<const std::uint8_t> image) {
  // Passes at most the first 8 bytes and the full length. A shorter image gives a short span,
  // which the header check rejects.
  return check_update_header(image.first(std::min(image.size(), UPDATE_IMAGE_HEADER_SIZE)),
                             image.size());
}

Result<std::string> check_update_header(std::span<const std::uint8_t> image, std::uint64_t length) {
  // The payload must hold at least one byte, so a file of exactly 8 bytes fails here.
  if (length <= UPDATE_IMAGE_HEADER_SIZE || image.size() < UPDATE_IMAGE_HEADER_SIZE) {
    return fail("shorter than 8-byte header + payload");
  }
  if (!std::equal(IMAGE_MAGIC.begin(), IMAGE_MAGIC.end(), image.begin())) {
    return fail("bad magic ({:02X} {:02X} {:02X} {:02X} \u2260 87 77 EF FC)", image[0], image[1],
                image[2], image[3]);
  }
  const std::uint64_t payload = length - UPDATE_IMAGE_HEADER_SIZE;
  const unsigned type = image[4] >> 4;
  if (type == 0xF) {
    if (payload < FIRMWARE_PAYLOAD_MIN) {
      return fail("payload {} bytes is shorter than any firmware (at least {})", payload,
                  FIRMWARE_PAYLOAD_MIN);
    }
    if (payload > APP_AREA_LIMIT) {
      return fail("payload {} bytes exceeds the app area limit ({})", payload, APP_AREA_LIMIT);
    }
    return fmt::format("firmware update image ({} KB)", payload / 1024);
  }
  if (type == 0xD) {
    // The NOR target is a 28-bit big-endian address built from the low nibble of byte 4 and bytes
    // 5 to 7. For example, D0 01 00 00 gives 0x00010000, which lies on a 64 KB boundary.
    const std::uint64_t target = (std::uint64_t{image[4] & 0x0Fu} << 24) |
                                 (std::uint64_t{image[5]} << 16) | (std::uint64_t{image[6]} << 8) |
                                 std::uint64_t{image[7]};
    if (target % NOR_BLOCK_SIZE != 0) {
      return fail("NOR target 0x{:08X} is not on a 64KB boundary", target);
    }
    if (payload % NOR_BLOCK_SIZE != 0) {
      return fail("NOR payload {} is not a multiple of 64KB", payload);
    }
    // The target is below 2^28 and a file's length below 2^63, so the sum cannot wrap.
    if (target + payload > FAT_AREA_START) {
      return fail("NOR target 0x{:08X} + {} overlaps the FAT area (0x{:08X})", target, payload,
                  FAT_AREA_START);
    }
    return fmt::format("NOR data update image (\u2192 0x{:08X}, {} KB)", target, payload / 1024);
  }
  return fail("unknown type nibble 0x{:X} (F=firmware / D=NOR data)", type);
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  // The extra byte holds the terminating NUL that sodium_bin2hex writes, and pop_back removes it.
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return hex_lower(digest);
}

Result<void> check_sha256_text(std::span<const std::uint8_t> sidecar,
                               std::span<const std::uint8_t> image) {
  if (!is_valid_utf8(
          std::string_view(reinterpret_cast<const char*>(sidecar.data()), sidecar.size()))) {
    return fail("cannot read the .sha256 sidecar: {}", "stream did not contain valid UTF-8");
  }
  std::string_view text(reinterpret_cast<const char*>(sidecar.data()), sidecar.size());
  text = skip_leading_white_space(text);

  // The token is the run up to the next white space; only a run of exactly 64 hex
  // digits can be a digest.
  std::string token;
  // The 64 characters are lower-cased as they are copied, so an upper-case digest still matches.
  // The first character that is not a hex digit ends the loop.
  bool is_digest = text.size() >= SHA256_HEX_LENGTH;
  for (std::size_t i = 0; is_digest && i < SHA256_HEX_LENGTH; ++i) {
    token.push_back(ascii_lower(text[i]));
    is_digest = is_lower_hex_digit(token.back());
  }
  if (is_digest) {
    std::string_view rest = text.substr(SHA256_HEX_LENGTH);
    // The digest must be followed by the end of the text or by white space, so a run of 65 hex
    // digits is refused.
    is_digest = rest.empty() || skip_leading_white_space(rest).size() < rest.size();
  }
  if (!is_digest) return fail("bad .sha256 sidecar (expected 64 hex chars first)");

  const std::string digest = sha256_hex(image);
  // Only the first 8 digits of each digest go into the message.
  if (digest != token) {
    return fail("sha256 mismatch (sidecar {}\u2026 \u2260 file {}\u2026)", token.substr(0, 8),
                digest.substr(0, 8));
  }
  return {};
}

}  // namespace vesparo
