#pragma once
// Numbers read from the start of a text, the way the fields of WAV comments and sidecars
// are written.

#include <cstdint>
#include <string_view>

namespace vesparo {

// The longest run of ASCII digits at the start of the text (possibly empty).
std::string_view leading_digits(std::string_view text);

// Leading white space, an optional sign and leading digits as a signed 64-bit number:
// 0 without digits, saturated to the largest value before the sign is applied.
std::int64_t parse_int_saturating(std::string_view text);

// The text without its leading Unicode white space (read as UTF-8).
std::string_view skip_leading_white_space(std::string_view text);

}  // namespace vesparo
