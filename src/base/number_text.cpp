/*
 * Reads integers from the start of a text: skips Unicode white space by decoding UTF-8 code
 * points, takes an optional sign, then accumulates ASCII digits, saturating instead of
 * overflowing.
 */
#include "base/number_text.hpp"

#include "base/utf8_text.hpp"

#include <limits>

namespace vesparo {

namespace {

bool is_unicode_white_space(std::int32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

std::string_view skip_leading_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    // next_code_point advances next past one code point; start moves only past white ones.
    if (!is_unicode_white_space(next_code_point(text, next))) break;
    start = next;
  }
  return text.substr(start);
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
    // value * 10 + d ≤ max exactly when value ≤ (max − d) / 10, so the check avoids overflow
    // before it happens.
    if (value > (max - d) / 10) {
      value = max;
      break;
    }
    value = value * 10 + d;
  }
  // Saturation happens before the sign, so a huge negative text yields −max, never the int64
  // minimum.
  return negative ? -value : value;
}

}  // namespace vesparo
