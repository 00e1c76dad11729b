/*
 * Converts Latin-1 bytes to UTF-8, trims leading Unicode white space by decoding one UTF-8
 * character at a time, and reads a signed integer that saturates instead of overflowing.
 * parse_int_saturating trims first, then takes a sign, then reads the digits that leading_digits
 * finds.
 */
#include "storage/text_fields.hpp"

#include <limits>

namespace vesparo {

namespace {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one UTF-8 character at the start of the text; a malformed sequence
// reads as a non-space character of length 1.
char32_t first_character(std::string_view text, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t count = 1;
  char32_t value = lead;
  if (lead >= 0xC0 && lead < 0xE0) {
    count = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    count = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    count = 4;
    value = lead & 0x07;
  }
  // A sequence cut off by the end of the text (a lone 0xE2, say) gives U+FFFD with length 1. So do
  // stray continuation bytes 0x80–0xBF and leads of 0xF8 and above, which keep count 1. Either way
  // skip_leading_white_space stops there.
  if (count == 1 || count > text.size()) {
    length = 1;
    return lead < 0x80 ? value : U'\uFFFD';
  }
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      length = 1;
      return U'\uFFFD';
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  length = count;
  return value;
}

}  // namespace

std::string latin1_to_string(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b == 0) break;
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      // Two UTF-8 bytes carry the top two bits and the low six bits. For example, 0xE9 becomes
      // 0xC3 0xA9.
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

std::string_view leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

std::string_view skip_leading_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 1;
    if (!is_unicode_white_space(first_character(text, length))) break;
    text.remove_prefix(length);
  }
  return text;
}

std::int64_t parse_int_saturating(std::string_view text) {
  text = skip_leading_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (const char digit : leading_digits(text)) {
    const int d = digit - '0';
    // value * 10 + d stays at or below max exactly when value <= (max - d) / 10 in integer
    // division. Saturation happens before the sign, so "-99999999999999999999" gives
    // -9223372036854775807, not the minimum.
    if (value > (max - d) / 10) {
      value = max;
      break;
    }
    value = value * 10 + d;
  }
  return negative ? -value : value;
}

}  // namespace vesparo
