#pragma once
// Builds WAV files of every kind in memory: well-formed ones from samples, and
// hand-laid chunk sequences for the odd and broken ones.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesparo::fixture {

using Bytes = std::vector<std::uint8_t>;

// The low `bytes` bytes of `value`, least significant first.
template <typename Byte>
void put_le(std::vector<Byte>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<Byte>(value >> (8 * i)));
}

inline void put_u16(Bytes& out, std::uint16_t v) {
  put_le(out, v, 2);
}

inline void put_u32(Bytes& out, std::uint32_t v) {
  put_le(out, v, 4);
}

inline void put_text(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

struct Format {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 48000;
  std::uint16_t bits = 16;
  // 0 writes channels × bits / 8; set it to lay a wrong or zero alignment.
  std::optional<std::uint16_t> block_align = std::nullopt;
  // Writes WAVE_FORMAT_EXTENSIBLE with a body of this size (18 or 40) and sub-format.
  std::uint16_t extensible_body = 0;
  std::uint16_t sub_format = 1;
};

inline Bytes fmt_body(const Format& f) {
  Bytes body;
  const std::uint16_t align =
      f.block_align ? *f.block_align : static_cast<std::uint16_t>(f.channels * (f.bits / 8));
  put_u16(body, f.extensible_body ? 0xFFFE : f.format);
  put_u16(body, f.channels);
  put_u32(body, f.rate);
  put_u32(body, f.rate * align);
  put_u16(body, align);
  put_u16(body, f.bits);
  if (f.extensible_body) {
    put_u16(body, static_cast<std::uint16_t>(f.extensible_body - 18));  // cbSize
    if (f.extensible_body >= 40) {
      put_u16(body, f.bits);  // valid bits
      put_u32(body, 0);       // channel mask
      put_u16(body, f.sub_format);
      const std::uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      body.insert(body.end(), guid_tail, guid_tail + 14);
    }
  }
  return body;
}

// A RIFF/WAVE file laid chunk by chunk; the RIFF size is filled in by bytes().
class Riff {
 public:
  Riff() {
    put_text(bytes_, "RIFF");
    put_u32(bytes_, 0);
    put_text(bytes_, "WAVE");
  }

  // A chunk with its declared size (the body's by default) and a pad byte after an odd body.
  Riff& chunk(std::string_view id, const Bytes& body, std::optional<std::uint32_t> declared = {},
              bool pad = true) {
    put_text(bytes_, id);
    put_u32(bytes_, declared ? *declared : static_cast<std::uint32_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) bytes_.push_back(0);
    return *this;
  }
  Riff& fmt(const Format& f) { return chunk("fmt ", fmt_body(f)); }
  Riff& data(const Bytes& body, std::optional<std::uint32_t> declared = {}) {
    return chunk("data", body, declared);
  }
  // A LIST chunk of the given type holding (id, bytes) sub-chunks, each padded to even.
  Riff& list(std::string_view type, const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes body;
    put_text(body, type);
    for (const auto& [id, content] : entries) {
      put_text(body, id);
      put_u32(body, static_cast<std::uint32_t>(content.size()));
      body.insert(body.end(), content.begin(), content.end());
      if (content.size() % 2 == 1) body.push_back(0);
    }
    return chunk("LIST", body);
  }
  Riff& comment(std::string_view text) {
    return list("INFO", {{"ICMT", Bytes(text.begin(), text.end())}});
  }
  Riff& raw(const Bytes& tail) {
    bytes_.insert(bytes_.end(), tail.begin(), tail.end());
    return *this;
  }

  // The file, its RIFF size the true one unless `declared` says otherwise.
  Bytes bytes(std::optional<std::uint32_t> declared = {}) const {
    Bytes out = bytes_;
    const auto size = declared ? *declared : static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &size, 4);
    return out;
  }

 private:
  Bytes bytes_;
};

// Interleaved float samples in −1…1 encoded in the given integer or float format.
inline Bytes encode(std::span<const float> interleaved, std::uint16_t format, std::uint16_t bits) {
  Bytes out;
  out.reserve(interleaved.size() * (bits / 8));
  for (const float v : interleaved) {
    if (format == 3 && bits == 32) {
      std::uint32_t u;
      std::memcpy(&u, &v, 4);
      put_u32(out, u);
    } else if (format == 3 && bits == 64) {
      const double d = v;
      std::uint64_t u;
      std::memcpy(&u, &d, 8);
      put_u32(out, static_cast<std::uint32_t>(u));
      put_u32(out, static_cast<std::uint32_t>(u >> 32));
    } else if (bits == 8) {
      out.push_back(
          static_cast<std::uint8_t>(std::lround(std::clamp(v, -1.0f, 0.9921875f) * 128.0f) + 128));
    } else if (bits == 16) {
      put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                       std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    } else if (bits == 24) {
      const auto s =
          static_cast<std::int32_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 8388607.0f));
      out.push_back(static_cast<std::uint8_t>(s));
      out.push_back(static_cast<std::uint8_t>(s >> 8));
      out.push_back(static_cast<std::uint8_t>(s >> 16));
    } else {
      put_u32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(
                       std::clamp(static_cast<double>(v), -1.0, 1.0 - 0x1p-31) * 2147483648.0))));
    }
  }
  return out;
}

inline Bytes pcm16(std::span<const std::int16_t> samples) {
  Bytes out;
  for (const std::int16_t s : samples) put_u16(out, static_cast<std::uint16_t>(s));
  return out;
}

// A complete, well-formed file of interleaved samples, with an optional comment.
inline Bytes wav_file(const Format& f, std::span<const float> interleaved,
                      std::optional<std::string_view> comment = {}) {
  Riff riff;
  riff.fmt(f).data(encode(interleaved, f.extensible_body ? f.sub_format : f.format, f.bits));
  if (comment) riff.comment(*comment);
  return riff.bytes();
}

// A sine of `frames` frames, the same in every channel, interleaved.
inline std::vector<float> sine(double hz, double rate, std::size_t frames, float amplitude = 0.5f,
                               std::uint16_t channels = 1) {
  std::vector<float> out;
  out.reserve(frames * channels);
  for (std::size_t n = 0; n < frames; ++n) {
    const auto v = static_cast<float>(
        amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate));
    for (std::uint16_t c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

// Harmonics of f0 in one channel: amplitudes[h − 1] for harmonic h (0 leaves it out).
inline std::vector<float> harmonics(double f0, double rate, std::size_t frames,
                                    std::initializer_list<float> amplitudes) {
  std::vector<float> out(frames, 0.0f);
  double h = 1.0;
  for (const float amplitude : amplitudes) {
    const auto partial = sine(f0 * h, rate, frames, amplitude);
    for (std::size_t n = 0; n < frames; ++n) out[n] += partial[n];
    h += 1.0;
  }
  return out;
}

}  // namespace vesparo::fixture
