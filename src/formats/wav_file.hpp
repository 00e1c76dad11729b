#pragma once
// The one WAV reader and writer: chunk walking, decoding to mono floats, writing
// 16-bit mono files, and the pitch comment that marks an imported sample.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "formats/byte_source.hpp"

namespace vesparo {

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct WavHeader {
  // Text of the last LIST/INFO/ICMT sub-chunk, read as Latin-1.
  std::optional<std::string> icmt;
  // Where the data chunk's body starts, and its length cut to the bytes present.
  std::uint64_t data_offset = 0;
  std::uint64_t data_len = 0;
  // The data chunk's length as its header declares it: more than data_len in a file
  // cut short.
  std::uint64_t data_declared_len = 0;
  // data_len divided by the block alignment, which for a decodable format is always
  // channels × bytes per sample.
  std::uint64_t frames = 0;
  std::uint32_t sample_rate = 0;
  // 1 PCM, 3 float; an extensible header reads as its sub-format, which must be one
  // of those two.
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;
};

struct PitchComment {
  std::int32_t start = 0;
  std::int32_t end = 0;
  float f0 = 0;
};

// Reads the chunk structure of a whole RIFF/WAVE file held in memory. The first fmt
// and data chunks count; a declared block alignment other than channels × bytes per
// sample is refused for the formats decode_to_mono takes.
Result<WavHeader> parse_wav(std::span<const std::uint8_t> file);

// The same for a file read where it lies: only chunk headers, the fmt fields and the
// comment are read, never the samples. A comment is read up to its first 64 KiB.
Result<WavHeader> parse_wav(ByteSource& source);

// True for the pedal's own sample format: integer PCM, 16 bits, one channel.
bool is_pcm16_mono(const WavHeader& header);

// The number of values decode_to_mono gives for the header, or its refusal of the format.
Result<std::uint64_t> decodable_frames(const WavHeader& header);

// One float per frame, the channels averaged; at most max_frames from the start. A float
// file whose frames come to NaN or infinity is refused with
// "holds samples that are not numbers (NaN or infinity)".
Result<std::vector<float>> decode_to_mono(
    std::span<const std::uint8_t> file, const WavHeader& header,
    std::uint64_t max_frames = std::numeric_limits<std::uint64_t>::max());

// How much of a file's samples read_mono holds at a time.
inline constexpr std::uint64_t MONO_READ_PIECE_BYTES = std::uint64_t{1} << 20;

// The most of the file read_mono holds at once besides its result, decoding `frames`
// frames of a source on disk, in bytes.
std::uint64_t mono_read_piece_bytes(const WavHeader& header, std::uint64_t frames);

// decode_to_mono of the source's data chunk, reading only the bytes of the frames it
// decodes, a piece at a time.
Result<std::vector<float>> read_mono(
    ByteSource& source, const WavHeader& header,
    std::uint64_t max_frames = std::numeric_limits<std::uint64_t>::max());

// A 16-bit mono PCM file, with the comment in a LIST/INFO/ICMT chunk after the data.
std::vector<std::uint8_t> write_wav(std::uint32_t sample_rate,
                                    std::span<const std::int16_t> samples,
                                    std::optional<std::string_view> comment = std::nullopt);

// The comment "start,end,pitch" when it is valid for a file of the given length.
std::optional<PitchComment> parse_pitch_comment(std::string_view comment, std::uint64_t frames);

}  // namespace vesparo
