#pragma once
// What the pedal's slots take, and how much audio a conversion handles at most.

#include <array>
#include <cstdint>

#include "base/result.hpp"

namespace vesparo {

inline constexpr std::array<std::uint32_t, 4> PEDAL_SAMPLE_RATES = {22050, 24000, 44100, 48000};
inline constexpr std::uint64_t SAMPLE_MAX_FRAMES = 172032;
inline constexpr std::array<std::uint64_t, 2> TABLE_FRAMES = {8192, 16384};

// The most samples a conversion decodes or produces at its working rate (about eleven
// minutes at 48 kHz). Longer input is refused, so no declared length or rate can make
// a conversion allocate without bound.
inline constexpr std::uint64_t CONVERT_MAX_SAMPLES = std::uint64_t{1} << 25;

// What a conversion holds besides its buffers of samples, at most: the finished table
// with its 16-bit copy and file, the notes, the comment, the pitch detector.
inline constexpr std::uint64_t CONVERSION_SMALL_BYTES = std::uint64_t{256} << 10;

// The largest file a conversion hands on unchanged. A file the pedal takes as it is
// holds at most 344 KB of samples; this leaves room for any metadata a recorder adds,
// and a larger file is refused rather than read whole.
inline constexpr std::uint64_t WAV_WHOLE_FILE_MAX_BYTES = std::uint64_t{16} << 20;

// The highest declared rate a conversion takes: the fastest that recorders and audio
// interfaces offer. The rate converter's filter widens with the rate, so a larger one
// (up to four billion in a header) would cost memory and time out of all proportion
// to the file; a rate of 0 means nothing at all.
inline constexpr std::uint32_t CONVERT_MAX_RATE = 768000;

bool is_pedal_sample_rate(std::uint32_t rate);

// Refuses a rate outside 1 to CONVERT_MAX_RATE Hz with
// "unsupported sample rate ({}Hz, must be 1-768000Hz)".
Result<void> check_sample_rate(std::uint32_t rate);

// Refuses a conversion that would hold more than CONVERT_MAX_SAMPLES samples.
Result<void> check_conversion_size(std::uint64_t samples);

}  // namespace vesparo
