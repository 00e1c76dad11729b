/*
 * Checks a rate or sample count against the pedal's rates and the conversion limits, returning an
 * empty Result or a failure naming the value and its bound.
 */
#include "formats/audio_limits.hpp"

#include <algorithm>

namespace vesparo {

bool is_pedal_sample_rate(std::uint32_t rate) {
  return std::find(PEDAL_SAMPLE_RATES.begin(), PEDAL_SAMPLE_RATES.end(), rate) !=
         PEDAL_SAMPLE_RATES.end();
}

Result<void> check_sample_rate(std::uint32_t rate) {
  // A rate of 0 Hz fails here, as does any rate above 768000.
  if (rate == 0 || rate > CONVERT_MAX_RATE) {
    return fail("unsupported sample rate ({}Hz, must be 1-{}Hz)", rate, CONVERT_MAX_RATE);
  }
  return {};
}

Result<void> check_conversion_size(std::uint64_t samples) {
  if (samples > CONVERT_MAX_SAMPLES) {
    return fail("too long to convert ({} samples, limit {})", samples, CONVERT_MAX_SAMPLES);
  }
  return {};
}

}  // namespace vesparo
