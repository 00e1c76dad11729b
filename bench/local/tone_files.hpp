/*
 * Writes a 44-byte plain PCM WAV header and then the tone, building at most one second of frames
 * (rate frames) in a buffer before each write, so memory stays at one second of audio however long
 * the file is. put_le lays out every header field and sample little-endian. wav_file_bytes
 * predicts the same size write_tone_wav produces, which lets place_tone_wav keep a file already
 * written by an earlier run.
 */
#pragma once
// Large plain PCM files for the listing benchmarks: a 220 Hz tone with two overtones, so
// that pitch detection finds a note, written a second at a time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <system_error>
#include <vector>

namespace vesparo::bench {

// frames counts per channel; bits is used as a whole number of bytes (bits / 8).
struct WavShape {
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  std::uint64_t frames;
};

inline void put_le(std::vector<char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Header plus data, e.g. mono 16-bit with 40000 frames: 44 + 40000 × 1 × 2 = 80044 bytes.
inline std::uint64_t wav_file_bytes(const WavShape& shape) {
  return 44 + shape.frames * shape.channels * (shape.bits / 8u);
}

inline void write_tone_wav(const std::filesystem::path& path, const WavShape& shape) {
  const std::uint32_t sample_bytes = shape.bits / 8u;
  const std::uint32_t frame_bytes = shape.channels * sample_bytes;
  const std::uint64_t data_bytes = shape.frames * frame_bytes;
  std::vector<char> head;
  head.insert(head.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus the
  // data.
  put_le(head, 36 + data_bytes, 4);
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put_le(head, 16, 4);
  put_le(head, 1, 2);
  put_le(head, shape.channels, 2);
  put_le(head, shape.rate, 4);
  // Byte rate, e.g. 8000 Hz mono 16-bit: 8000 × 2 = 16000.
  put_le(head, std::uint64_t{shape.rate} * frame_bytes, 4);
  put_le(head, frame_bytes, 2);
  put_le(head, shape.bits, 2);
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  put_le(head, data_bytes, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));

  // Largest positive level, 32767 for 16 bits; the three partials peak below 0.8, so levels stay
  // in range.
  const double full_scale = std::ldexp(1.0, shape.bits - 1) - 1.0;
  std::vector<char> second;
  second.reserve(std::uint64_t{shape.rate} * frame_bytes);
  for (std::uint64_t done = 0; done < shape.frames;) {
    const std::uint64_t count = std::min<std::uint64_t>(shape.rate, shape.frames - done);
    second.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(done + i) / shape.rate;
      const double phase = 2.0 * std::numbers::pi * 220.0 * t;
      const double value =
          0.5 * std::sin(phase) + 0.2 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
      // A negative level cast to unsigned keeps its two's-complement low bytes, so put_le writes
      // the signed sample correctly.
      const auto level = static_cast<std::int64_t>(std::lround(value * full_scale));
      for (int c = 0; c < shape.channels; ++c)
        put_le(second, static_cast<std::uint64_t>(level), static_cast<int>(sample_bytes));
    }
    out.write(second.data(), static_cast<std::streamsize>(second.size()));
    done += count;
  }
}

// Writes the file unless a kept one of its size is there.
inline void place_tone_wav(const std::filesystem::path& path, const WavShape& shape) {
  std::error_code error;
  // On error file_size returns the all-ones value, which never matches, so a missing file is
  // written.
  if (std::filesystem::file_size(path, error) == wav_file_bytes(shape) && !error) return;
  write_tone_wav(path, shape);
}

}  // namespace vesparo::bench
