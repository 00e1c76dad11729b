/*
 * Builds the text that decoding refusals use to name the value they received. It gives the kind in
 * the decoder's words, plus the value itself for scalars: strings are quoted with escapes, and
 * doubles are spelled out without an exponent.
 */
#include "lib/commands/value_description.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace vesparo {

namespace {

// Quotes a text with the escapes the decoder's messages use.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Each byte is handled alone, so bytes of 0x80 and above, such as UTF-8 sequences, pass through
  // unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string decimal_with_point(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // fmt gives the shortest round-trip digits, possibly with an exponent;
  // spell them out as a plain decimal.
  std::string shortest = fmt::format("{}", value);
  // The sign is set aside so the digit work below deals only with the magnitude; -0.0 is formatted
  // as "-0" and comes out as "-0.0".
  const bool negative = !shortest.empty() && shortest[0] == '-';
  if (negative) shortest.erase(0, 1);
  int exponent = 0;
  if (auto e = shortest.find('e'); e != std::string::npos) {
    // atoi reads the exponent with its sign; "1.5e-07" gives -7 and leaves "1.5".
    exponent = std::atoi(shortest.c_str() + e + 1);
    shortest.erase(e);
  }
  std::string digits;
  int point = 0;  // digits before the decimal point
  if (auto dot = shortest.find('.'); dot != std::string::npos) {
    digits = shortest.substr(0, dot) + shortest.substr(dot + 1);
    point = static_cast<int>(dot);
  } else {
    digits = shortest;
    point = static_cast<int>(shortest.size());
  }
  // point is where the decimal point falls within digits: for 1.5e-07, digits is "15" and point is
  // 1 - 7 = -6.
  point += exponent;

  std::string whole;
  std::string fraction;
  // A point at or before the first digit pads the fraction with zeros in front: -6 gives whole "0"
  // and fraction "00000015", that is 0.00000015.
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    whole = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  // Formatted rather than joined with +: GCC 12 takes the joins for overlapping copies.
  return fmt::format("{}{}.{}", negative ? "-" : "", whole, fraction.empty() ? "0" : fraction);
}

std::string describe_value(const ArgValue& value) {
  switch (value.kind) {
    case ArgValue::Kind::null:
      return "null";
    case ArgValue::Kind::boolean:
      return fmt::format("boolean `{}`", value.boolean);
    case ArgValue::Kind::integer:
      // An integer is printed from the text it arrived in, not reformatted from a number.
      return fmt::format("integer `{}`", value.text);
    case ArgValue::Kind::floating:
      return fmt::format("floating point `{}`", decimal_with_point(value.floating));
    case ArgValue::Kind::string:
      return "string " + quoted(value.text);
    case ArgValue::Kind::array:
      return "sequence";
    case ArgValue::Kind::object:
      return "map";
  }
  // Reached only with a kind outside the enumeration.
  return "null";
}

}  // namespace vesparo
