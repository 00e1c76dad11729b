#pragma once
// Turns a WAV file into a wavetable for a table slot: 64 frames of 128 samples, by the
// method the user picks, or takes a file that already has a table's length.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "formats/byte_source.hpp"
#include "formats/converted_wav.hpp"
#include "formats/wav_file.hpp"

namespace vesparo {

inline constexpr std::size_t TABLE_FRAME_COUNT = 64;
inline constexpr std::size_t TABLE_FRAME_LENGTH = 128;
inline constexpr std::size_t WAVETABLE_SAMPLES = TABLE_FRAME_COUNT * TABLE_FRAME_LENGTH;
inline constexpr std::uint32_t WAVETABLE_RATE = 48000;

enum class TableMethod {
  // Files that already are wavetables of 2048-sample frames.
  Auto,
  // Any audio cut into 64 equal pieces.
  Slice,
  // 64 single waveform cycles at the detected pitch.
  Pitch,
};

// Accepts exactly "auto", "slice" and "pitch".
Result<TableMethod> parse_table_method(std::string_view text);

Result<ConvertedWav> convert_table_wav(std::span<const std::uint8_t> file, TableMethod method);

// About the most memory convert_table_wav holds at once for a file with `header`, in
// bytes, rounded up: what a caller converting several files at a time reckons with.
std::uint64_t table_conversion_bytes(const WavHeader& header, TableMethod method);

// The same for a file read where it lies: only the header and the samples the method
// decodes are read.
Result<ConvertedWav> convert_table_wav(ByteSource& file, TableMethod method);

// 64 equal slices, each brought to 128 values.
Result<std::vector<float>> slice_to_wavetable(std::span<const float> values);

// One waveform cycle of any length as exactly 128 values: box averages from 256 values
// up, linear interpolation below.
std::array<float, TABLE_FRAME_LENGTH> cycle_to_128(std::span<const float> cycle);

// Where the Pitch method starts the cycle of `period` values aimed at `target`: the
// rising zero crossing nearest to it within half a period (the earlier one of two
// equally near), or the target itself when there is none.
std::int64_t pitch_cycle_start(std::span<const float> x, std::int64_t target, std::int64_t period);

// Scales the table's peak to 0.999 and writes it as a 16-bit mono file at 48 kHz.
ConvertedWav finish_table(std::vector<float> table, std::string note, bool has_f0, float f0);

}  // namespace vesparo
