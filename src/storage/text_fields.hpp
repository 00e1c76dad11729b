#pragma once
// Small text readers for the fields of WAV comments.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vesparo {

// Bytes as ISO 8859-1 text (returned as UTF-8), up to the first NUL byte.
std::string latin1_to_string(std::span<const std::uint8_t> bytes);

// The longest run of ASCII digits at the start of the text (possibly empty).
std::string_view leading_digits(std::string_view text);

// Leading white space, an optional sign and leading digits as a signed 64-bit number:
// 0 without digits, saturated to the largest value before the sign is applied.
std::int64_t parse_int_saturating(std::string_view text);

// The text without its leading Unicode white space.
std::string_view skip_leading_white_space(std::string_view text);

}  // namespace vesparo
