#pragma once
// The two rules that turn float samples into 16-bit values.

#include <cstdint>
#include <span>
#include <vector>

namespace vesparo {

// Samples and pitch analysis: trunc(x × 32768) clamped to −32768…32767; NaN becomes 0.
std::int16_t truncate_to_i16(float value);
std::vector<std::int16_t> truncate_to_i16(std::span<const float> values);

// Wavetables: clamp to −1…1, × 32767, nearest with halves away from zero; NaN becomes 0.
std::vector<std::int16_t> round_to_i16(std::span<const float> values);

}  // namespace vesparo
