#pragma once
// Turns any readable WAV file into the pedal's sample format: 16-bit mono at 22.05 or
// 24 kHz of data, at most SAMPLE_MAX_FRAMES long, with its pitch in the comment when
// one is found.

#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "formats/byte_source.hpp"
#include "formats/converted_wav.hpp"
#include "formats/wav_file.hpp"

namespace vesparo {

// The converted file with a note of the steps taken, or the input unchanged when it is
// already a pedal sample with a valid pitch comment.
Result<ConvertedWav> convert_sample_wav(std::span<const std::uint8_t> file);

// The same for a file read where it lies: only the header and the samples the
// conversion keeps are read.
Result<ConvertedWav> convert_sample_wav(ByteSource& file);

// About the most memory convert_sample_wav holds at once for a file with `header`, in
// bytes, rounded up.
std::uint64_t sample_conversion_bytes(const WavHeader& header);

// How many input samples at `rate` the conversion reads at most.
std::uint64_t sample_input_limit(std::uint32_t rate);

}  // namespace vesparo
