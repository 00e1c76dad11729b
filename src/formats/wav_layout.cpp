/*
 * Decides whether a WAV file can be copied to the drive unchanged by walking its chunks in order.
 * has_pedal_layout checks the 12-byte head and then each chunk header, and requires the fmt chunk
 * to pass is_plain_fmt before the data chunk appears. Other chunks are allowed but counted. A
 * failed read, or a chunk running past the file, gives false.
 */
#include "formats/wav_layout.hpp"

#include <cstdint>
#include <cstring>

namespace vesparo {

namespace {

std::uint16_t u16_at(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t u32_at(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool is_id(const std::uint8_t* bytes, const char (&id)[5]) {
  return std::memcmp(bytes, id, 4) == 0;
}

// The fmt body as the pedal takes it: PCM, mono, 16 bits, and fields that agree.
bool is_plain_fmt(ByteSource& source, std::uint64_t body, std::uint64_t size) {
  // Size 18 adds the extension-size field; only the first 16 bytes are read and checked.
  if (size != 16 && size != 18) return false;
  std::uint8_t fields[16];
  if (!source.read(body, fields)) return false;
  const std::uint32_t rate = u32_at(fields + 4);
  return u16_at(fields) == 1 && u16_at(fields + 2) == 1 && rate != 0 &&
         u32_at(fields + 8) == std::uint64_t{rate} * 2 && u16_at(fields + 12) == 2 &&
         u16_at(fields + 14) == 16;
}

}  // namespace

bool has_pedal_layout(ByteSource& source) {
  const std::uint64_t length = source.size();
  std::uint8_t head[12];
  if (length < 12 || !source.read(0, head)) return false;
  // The 8ull keeps the sum from wrapping when the RIFF size is near the 32-bit maximum.
  if (!is_id(head, "RIFF") || !is_id(head + 8, "WAVE") || u32_at(head + 4) + 8ull != length) {
    return false;
  }
  bool have_fmt = false;
  bool have_data = false;
  std::size_t chunks = 0;
  std::uint64_t p = 12;
  while (p < length) {
    // The count is checked before reading, so a file of many tiny chunks stops after the cap.
    // Fewer than 8 trailing bytes cannot hold a header and fail here.
    if (++chunks > PEDAL_LAYOUT_MAX_CHUNKS || p + 8 > length) return false;
    std::uint8_t chunk[8];
    if (!source.read(p, chunk)) return false;
    const std::uint64_t size = u32_at(chunk + 4);
    const std::uint64_t body = p + 8;
    // The loop guard keeps body at or below length, so this subtraction cannot wrap.
    if (size > length - body) return false;
    if (is_id(chunk, "fmt ")) {
      // A second fmt chunk, or one that comes after the data, is refused.
      if (have_fmt || have_data || !is_plain_fmt(source, body, size)) return false;
      have_fmt = true;
    } else if (is_id(chunk, "data")) {
      if (have_data || !have_fmt || size % 2 != 0) return false;
      have_data = true;
    }
    p = body + size;
    // The pad byte after an odd body; the file's last chunk may end without it.
    if (size % 2 != 0 && p < length) ++p;
  }
  return have_fmt && have_data && p == length;
}

}  // namespace vesparo
