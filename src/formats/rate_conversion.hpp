#pragma once
// Rate conversion of mono float samples: exact halving of 44.1/48 kHz material and a
// windowed-sinc conversion of any other rate to 24 kHz.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vesparo {

inline constexpr std::size_t DECIMATE_FIR_TAPS = 155;

// The halving low-pass: a Hamming-windowed sinc with its cutoff at 0.24 of the input
// rate, unity gain at 0 Hz, symmetric about tap 77.
const std::array<float, DECIMATE_FIR_TAPS>& decimate_fir();

// Filters with the causal low-pass and keeps every second output (floor(n / 2) samples).
std::vector<float> decimate_half(std::span<const float> samples);

// The number of samples resample_to_24k gives for an input of `count` samples at `rate`.
std::uint64_t resampled_length_24k(std::uint64_t count, std::uint32_t rate);

// Converts samples at `rate` (at least 1) to 24000 Hz; output 0 is centred on input 0.
std::vector<float> resample_to_24k(std::span<const float> samples, std::uint32_t rate);

// What resample_head_to_24k holds besides its input and its output, at most, in bytes,
// for `count` input samples at `rate`.
std::uint64_t resample_working_bytes(std::uint64_t count, std::uint32_t rate,
                                     std::uint64_t max_count = UINT64_MAX);

// The first `max_count` samples of what resample_to_24k gives, without computing the rest.
std::vector<float> resample_head_to_24k(std::span<const float> samples, std::uint32_t rate,
                                        std::uint64_t max_count);

}  // namespace vesparo
