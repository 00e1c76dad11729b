/*
 * Converts floats to 16-bit values by two rules: truncation after scaling by 32768, and rounding
 * after scaling by 32767.
 */
#include "formats/pcm16.hpp"

#include <algorithm>
#include <cmath>

namespace vesparo {

std::int16_t truncate_to_i16(float value) {
  if (std::isnan(value)) return 0;
  // For example, 1.0 gives 32768, which is clamped to 32767; -1.0 gives exactly -32768; and 0.5
  // gives 16384.
  const float scaled = std::trunc(value * 32768.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::vector<std::int16_t> truncate_to_i16(std::span<const float> values) {
  std::vector<std::int16_t> out(values.size());
  std::transform(values.begin(), values.end(), out.begin(),
                 [](float v) { return truncate_to_i16(v); });
  return out;
}

std::vector<std::int16_t> round_to_i16(std::span<const float> values) {
  std::vector<std::int16_t> out(values.size());
  std::transform(values.begin(), values.end(), out.begin(), [](float v) -> std::int16_t {
    if (std::isnan(v)) return 0;
    // Clamping first keeps 1 and -1 symmetric at 32767 and -32767. For example, 0.5 gives 16383.5,
    // which rounds away from zero to 16384.
    return static_cast<std::int16_t>(std::round(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  });
  return out;
}

}  // namespace vesparo
