#include "formats/wav_file.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/number_text.hpp"
#include "base/utf8_text.hpp"

namespace vesparo {

namespace {

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

bool has_id(std::span<const std::uint8_t> bytes, std::size_t at, const char (&id)[5]) {
  return std::memcmp(bytes.data() + at, id, 4) == 0;
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// A comment longer than this is cut; a pitch comment takes a few dozen bytes.
constexpr std::uint64_t COMMENT_READ_MAX = 65536;

// The next chunk header at or after `p`: a run of zero bytes is a run of empty chunks
// with no name, which the walk may pass over in one step.
std::uint64_t past_empty_chunks(ByteSource& source, std::uint64_t p) {
  const std::uint64_t zeros_end = source.skip_zeros(p);
  return zeros_end > p ? p + (zeros_end - p) / 8 * 8 : p;
}

struct FmtFields {
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

// What follows the format code in the sub-formats of integer PCM and IEEE float.
constexpr std::array<std::uint8_t, 12> SUB_FORMAT_TAIL{0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                       0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A GUID in its usual text form: three little-endian fields, then eight bytes in order.
std::string guid_text(std::span<const std::uint8_t> guid) {
  return fmt::format("{:08x}-{:04x}-{:04x}-{:02x}-{:02x}", read_u32(guid, 0), read_u16(guid, 4),
                     read_u16(guid, 6), fmt::join(guid.subspan(8, 2), ""),
                     fmt::join(guid.subspan(10, 6), ""));
}

constexpr std::uint64_t FMT_FIELDS_BYTES = 16;
// The fields, the extension's size, and the extension up to the end of its sub-format.
constexpr std::uint64_t FMT_EXTENSIBLE_BYTES = 40;
constexpr std::uint16_t FMT_EXTENSION_BYTES = 22;

// The fields of a fmt chunk whose body starts at `body`, from the chunk's own bytes only:
// a chunk shorter than what it is read for would lend its fields from the next chunk.
Result<FmtFields> read_fmt_fields(ByteSource& source, std::uint64_t body, std::uint64_t declared,
                                  std::uint64_t usable) {
  if (declared < FMT_FIELDS_BYTES) {
    return fail("fmt chunk too short ({} bytes, need ≥{})", declared, FMT_FIELDS_BYTES);
  }
  if (usable < FMT_FIELDS_BYTES) return fail("fmt chunk too short");
  std::uint8_t bytes[FMT_EXTENSIBLE_BYTES];
  const auto present = std::span(bytes).first(std::min(usable, FMT_EXTENSIBLE_BYTES));
  if (auto read = source.read(body, present); !read) return read.failure();
  FmtFields fields;
  fields.format = read_u16(bytes, 0);
  fields.channels = read_u16(bytes, 2);
  fields.sample_rate = read_u32(bytes, 4);
  fields.block_align = read_u16(bytes, 12);
  fields.bits = read_u16(bytes, 14);
  if (fields.format != WAVE_FORMAT_EXTENSIBLE) return fields;
  // The extension is announced by the chunk's size or by its own size field; an
  // extensible chunk without one keeps its format code, which no decoder takes.
  const bool announced = declared >= FMT_EXTENSIBLE_BYTES ||
                         (usable >= 18 && read_u16(bytes, 16) >= FMT_EXTENSION_BYTES);
  if (!announced) return fields;
  if (usable < FMT_EXTENSIBLE_BYTES) {
    return fail("extensible fmt chunk too short ({} bytes, need ≥{})", usable,
                FMT_EXTENSIBLE_BYTES);
  }
  const auto sub_format = std::span<const std::uint8_t>(bytes).subspan(24, 16);
  const std::uint32_t code = read_u32(sub_format, 0);
  // Only the whole identifier names a format: others share its first bytes.
  const bool known =
      (code == WAVE_FORMAT_PCM || code == WAVE_FORMAT_IEEE_FLOAT) &&
      std::equal(SUB_FORMAT_TAIL.begin(), SUB_FORMAT_TAIL.end(), sub_format.begin() + 4);
  if (!known) return fail("unsupported sub-format {}", guid_text(sub_format));
  fields.format = static_cast<std::uint16_t>(code);
  return fields;
}

// Walks the sub-chunks of a LIST/INFO body; the last ICMT wins.
Result<void> read_info_list(ByteSource& source, std::uint64_t body, std::uint64_t end,
                            std::optional<std::string>& comment) {
  std::uint64_t q = body + 4;
  std::uint8_t sub[8];
  while (q + 8 <= end) {
    if (auto read = source.read(q, sub); !read) return read;
    if (all_zero(sub)) {
      if (const std::uint64_t next = past_empty_chunks(source, q); next > q + 8) {
        q = next;
        continue;
      }
    }
    const std::uint64_t declared = read_u32(sub, 4);
    const std::uint64_t usable = std::min(declared, end - (q + 8));
    if (has_id(sub, 0, "ICMT")) {
      std::vector<std::uint8_t> text(std::min(usable, COMMENT_READ_MAX));
      if (auto read = source.read(q + 8, text); !read) return read;
      comment = latin1_to_string(text);
    }
    q = q + 8 + declared + (declared % 2);
  }
  return {};
}

// Fills a buffer that was sized to the file's final length, front to back.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : at_(out.data()) {}
  void id(const char (&text)[5]) { put(text, 4); }
  void u16(std::uint16_t v) {
    *at_++ = static_cast<std::uint8_t>(v);
    *at_++ = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) *at_++ = static_cast<std::uint8_t>(v >> shift);
  }
  void put(const void* bytes, std::size_t count) {
    if (count == 0) return;
    std::memcpy(at_, bytes, count);
    at_ += count;
  }

 private:
  std::uint8_t* at_;
};

// Decodes frames with one sample reader; the channel sum is built in channel order.
template <typename ReadSample>
void decode_frames(const std::uint8_t* data, std::uint64_t count, unsigned channels,
                   unsigned sample_bytes, float* out, ReadSample read) {
  const std::uint64_t frame_bytes = std::uint64_t{channels} * sample_bytes;
  const float divisor = static_cast<float>(channels);
  for (std::uint64_t f = 0; f < count; ++f) {
    const std::uint8_t* frame = data + f * frame_bytes;
    float sum = 0.0f;
    for (unsigned c = 0; c < channels; ++c) sum += read(frame + c * sample_bytes);
    out[f] = sum / divisor;
  }
}

// Decodes `count` frames from `data` into `out`, one float per frame.
void decode_into(const std::uint8_t* data, std::uint64_t count, const WavHeader& header,
                 float* out) {
  const unsigned channels = header.channels;
  if (header.format == WAVE_FORMAT_PCM) {
    switch (header.bits) {
      case 8:
        decode_frames(data, count, channels, 1, out, [](const std::uint8_t* s) {
          return static_cast<float>(static_cast<int>(s[0]) - 128) * 0.0078125f;
        });
        break;
      case 16:
        decode_frames(data, count, channels, 2, out, [](const std::uint8_t* s) {
          const auto v = static_cast<std::int16_t>(s[0] | (s[1] << 8));
          return static_cast<float>(v) * 0x1p-15f;
        });
        break;
      case 24:
        decode_frames(data, count, channels, 3, out, [](const std::uint8_t* s) {
          std::int32_t v = s[0] | (s[1] << 8) | (s[2] << 16);
          if (v & 0x800000) v -= 0x1000000;
          return static_cast<float>(v) * 0x1p-23f;
        });
        break;
      default:
        decode_frames(data, count, channels, 4, out, [](const std::uint8_t* s) {
          std::uint32_t u;
          std::memcpy(&u, s, 4);
          return static_cast<float>(static_cast<std::int32_t>(u)) * 0x1p-31f;
        });
        break;
    }
  } else if (header.bits == 32) {
    decode_frames(data, count, channels, 4, out, [](const std::uint8_t* s) {
      float v;
      std::memcpy(&v, s, 4);
      return v;
    });
  } else {
    decode_frames(data, count, channels, 8, out, [](const std::uint8_t* s) {
      double v;
      std::memcpy(&v, s, 8);
      return static_cast<float>(v);
    });
  }
}

// Only float samples can be NaN or infinite, and a sum of huge ones can overflow; any
// such value would pass for silence or a made-up pitch once converted.
Result<void> check_numbers(std::span<const float> values, const WavHeader& header) {
  if (header.format != WAVE_FORMAT_IEEE_FLOAT) return {};
  const bool all_numbers =
      std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
  if (!all_numbers) return fail("holds samples that are not numbers (NaN or infinity)");
  return {};
}

// The frames read_mono reads and decodes at a time.
std::uint64_t frames_per_piece(std::uint64_t frame_bytes) {
  return std::max<std::uint64_t>(1, MONO_READ_PIECE_BYTES / frame_bytes);
}

bool is_decodable(std::uint16_t format, std::uint16_t bits) {
  if (format == WAVE_FORMAT_PCM) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  return format == WAVE_FORMAT_IEEE_FLOAT && (bits == 32 || bits == 64);
}

// Reads "+12.5" style prefixes: sign, digits, optional point and digits; no number reads as 0.
double parse_leading_decimal(std::string_view text) {
  text = skip_leading_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::string_view whole = leading_digits(text);
  std::string_view fraction;
  if (whole.size() < text.size() && text[whole.size()] == '.') {
    fraction = leading_digits(text.substr(whole.size() + 1));
  }
  if (whole.empty() && fraction.empty()) return 0.0;
  std::string number;
  number.reserve(whole.size() + fraction.size() + 3);
  number.append(whole.empty() ? std::string_view("0") : whole);
  if (!fraction.empty()) {
    number.push_back('.');
    number.append(fraction);
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out of range only for absurdly long digit runs: far outside any valid pitch.
  if (error == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  (void)end;
  return negative ? -value : value;
}

}  // namespace

Result<WavHeader> parse_wav(std::span<const std::uint8_t> file) {
  MemorySource source(file);
  return parse_wav(source);
}

Result<WavHeader> parse_wav(ByteSource& source) {
  const std::uint64_t length = source.size();
  std::uint8_t head[12];
  if (length < 12) return fail("not a RIFF/WAVE file");
  if (auto read = source.read(0, head); !read) return read.failure();
  if (!has_id(head, 0, "RIFF") || !has_id(head, 8, "WAVE")) return fail("not a RIFF/WAVE file");
  std::optional<FmtFields> fmt;
  bool have_data = false;
  WavHeader header;
  std::uint64_t p = 12;
  std::uint8_t chunk[8];
  while (p + 8 <= length) {
    if (auto read = source.read(p, chunk); !read) return read.failure();
    if (all_zero(chunk)) {
      if (const std::uint64_t next = past_empty_chunks(source, p); next > p + 8) {
        p = next;
        continue;
      }
    }
    const std::uint64_t declared = read_u32(chunk, 4);
    const std::uint64_t body = p + 8;
    const std::uint64_t usable = std::min(declared, length - body);
    // The first fmt and data chunks are the file's: a later one is passed over, as a
    // reader that stops at the first data chunk never sees it.
    if (has_id(chunk, 0, "fmt ") && !fmt) {
      auto fields = read_fmt_fields(source, body, declared, usable);
      if (!fields) return fields.failure();
      fmt = *fields;
    } else if (has_id(chunk, 0, "data") && !have_data) {
      header.data_offset = body;
      header.data_len = usable;
      header.data_declared_len = declared;
      have_data = true;
    } else if (has_id(chunk, 0, "LIST") && usable >= 4) {
      std::uint8_t list_type[4];
      if (auto read = source.read(body, list_type); !read) return read.failure();
      if (has_id(list_type, 0, "INFO")) {
        if (auto read = read_info_list(source, body, body + usable, header.icmt); !read) {
          return read.failure();
        }
      }
    }
    p = body + declared + (declared % 2);
  }
  if (!fmt) return fail("no fmt chunk");
  if (!have_data) return fail("no data chunk");
  if (fmt->bits == 0 || fmt->channels == 0) return fail("bad fmt (ch/bits = 0)");
  const std::uint64_t sample_bytes = fmt->bits / 8u;
  const std::uint64_t frame_bytes = sample_bytes * fmt->channels;
  std::uint64_t block_align = fmt->block_align;
  if (block_align == 0) block_align = frame_bytes;
  if (block_align == 0) return fail("bad fmt (block align = 0)");
  // Frames are counted and decoded by one rule, so a file cannot list as one length and
  // convert as another.
  if (is_decodable(fmt->format, fmt->bits) && block_align != frame_bytes) {
    return fail("bad fmt (block align {}, but {} ch × {} bytes = {})", block_align, fmt->channels,
                sample_bytes, frame_bytes);
  }
  header.frames = header.data_len / block_align;
  header.sample_rate = fmt->sample_rate;
  header.format = fmt->format;
  header.channels = fmt->channels;
  header.bits = fmt->bits;
  return header;
}

bool is_pcm16_mono(const WavHeader& header) {
  return header.format == WAVE_FORMAT_PCM && header.bits == 16 && header.channels == 1;
}

Result<std::uint64_t> decodable_frames(const WavHeader& header) {
  if (!is_decodable(header.format, header.bits)) {
    return fail("unsupported format (format={}, {}-bit)", header.format, header.bits);
  }
  if (header.channels == 0) return std::uint64_t{0};
  return header.data_len / (std::uint64_t{header.channels} * (header.bits / 8u));
}

Result<std::vector<float>> decode_to_mono(std::span<const std::uint8_t> file,
                                          const WavHeader& header, std::uint64_t max_frames) {
  auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  // A header from another buffer must not lead outside this one.
  const std::uint64_t offset = std::min<std::uint64_t>(header.data_offset, file.size());
  const std::uint64_t present = std::min<std::uint64_t>(header.data_len, file.size() - offset);
  const std::uint64_t frame_bytes = std::uint64_t{header.channels} * (header.bits / 8u);
  const std::uint64_t count =
      header.channels == 0 ? 0 : std::min({*decodable, present / frame_bytes, max_frames});

  std::vector<float> out(count);
  decode_into(file.data() + offset, count, header, out.data());
  if (auto numbers = check_numbers(out, header); !numbers) return numbers.failure();
  return out;
}

std::uint64_t mono_read_piece_bytes(const WavHeader& header, std::uint64_t frames) {
  const std::uint64_t frame_bytes = std::uint64_t{header.channels} * (header.bits / 8u);
  if (frame_bytes == 0) return 0;
  return std::min(frames_per_piece(frame_bytes), frames) * frame_bytes;
}

Result<std::vector<float>> read_mono(ByteSource& source, const WavHeader& header,
                                     std::uint64_t max_frames) {
  if (auto bytes = source.in_memory()) return decode_to_mono(*bytes, header, max_frames);
  auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  const std::uint64_t frame_bytes = std::uint64_t{header.channels} * (header.bits / 8u);
  if (frame_bytes == 0) return std::vector<float>{};
  const std::uint64_t present =
      header.data_offset > source.size()
          ? 0
          : std::min(header.data_len, source.size() - header.data_offset) / frame_bytes;
  const std::uint64_t count = std::min({*decodable, present, max_frames});

  // Frames decode one by one, so decoding the data piece by piece gives the same values
  // while only one piece of the file is held besides the result.
  const std::uint64_t piece_frames = frames_per_piece(frame_bytes);
  std::vector<float> out(count);
  std::vector<std::uint8_t> piece;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t frames = std::min(piece_frames, count - done);
    piece.resize(frames * frame_bytes);
    if (auto read = source.read(header.data_offset + done * frame_bytes, piece); !read) {
      return read.failure();
    }
    decode_into(piece.data(), frames, header, out.data() + done);
    if (auto numbers = check_numbers(std::span(out).subspan(done, frames), header); !numbers) {
      return numbers.failure();
    }
    done += frames;
  }
  return out;
}

std::vector<std::uint8_t> write_wav(std::uint32_t sample_rate,
                                    std::span<const std::int16_t> samples,
                                    std::optional<std::string_view> comment) {
  const std::uint64_t data_bytes = 2 * std::uint64_t{samples.size()};
  const std::uint64_t list_bytes = comment ? 20 + comment->size() : 0;
  std::vector<std::uint8_t> out(44 + data_bytes + list_bytes);
  ByteWriter w(out);
  w.id("RIFF");
  w.u32(static_cast<std::uint32_t>(36 + data_bytes + list_bytes));
  w.id("WAVE");
  w.id("fmt ");
  w.u32(16);
  w.u16(WAVE_FORMAT_PCM);
  w.u16(1);
  w.u32(sample_rate);
  w.u32(sample_rate * 2);
  w.u16(2);
  w.u16(16);
  w.id("data");
  w.u32(static_cast<std::uint32_t>(data_bytes));
  for (const std::int16_t s : samples) w.u16(static_cast<std::uint16_t>(s));
  if (comment) {
    w.id("LIST");
    w.u32(static_cast<std::uint32_t>(comment->size() + 12));
    w.id("INFO");
    w.id("ICMT");
    w.u32(static_cast<std::uint32_t>(comment->size()));
    w.put(comment->data(), comment->size());
  }
  return out;
}

std::optional<PitchComment> parse_pitch_comment(std::string_view comment, std::uint64_t frames) {
  if (std::count(comment.begin(), comment.end(), ',') != 2) return std::nullopt;
  const std::size_t first_comma = comment.find(',');
  const std::size_t second_comma = comment.find(',', first_comma + 1);
  const std::int64_t start = parse_int_saturating(comment.substr(0, first_comma));
  const std::int64_t end =
      parse_int_saturating(comment.substr(first_comma + 1, second_comma - first_comma - 1));
  const double pitch = parse_leading_decimal(comment.substr(second_comma + 1));

  constexpr std::uint64_t max_signed = std::numeric_limits<std::int64_t>::max();
  const std::int64_t length = static_cast<std::int64_t>(std::min(frames, max_signed));
  const bool valid = start >= 0 && start <= length - 2 && end > 0 && end <= length - 1 &&
                     pitch >= 20.0 && pitch <= 12000.0;
  if (!valid) return std::nullopt;
  return PitchComment{static_cast<std::int32_t>(start), static_cast<std::int32_t>(end),
                      static_cast<float>(pitch)};
}

}  // namespace vesparo
