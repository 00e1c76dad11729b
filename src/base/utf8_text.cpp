/*
 * All reading goes through next_code_point, which takes one U8_NEXT step, and for_each_code_point
 * drives it over a whole string. is_valid_utf8, utf8_lossy and code_points differ only in what
 * they do with each value, which is negative for an ill-formed run. append_utf8 is the one writer
 * and expects a Unicode scalar value.
 */
#include "base/utf8_text.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace vesparo {
namespace {

// Calls `visit` with each code point; an ill-formed part comes as one negative value.
template <typename Visit>
void for_each_code_point(std::string_view bytes, Visit visit) {
  // U8_NEXT always advances at least one byte, so the loop ends.
  std::size_t index = 0;
  while (index < bytes.size()) visit(next_code_point(bytes, index));
}

}  // namespace

std::int32_t next_code_point(std::string_view bytes, std::size_t& index) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  auto at = static_cast<std::int64_t>(index);
  UChar32 code_point = 0;
  U8_NEXT(data, at, length, code_point);
  index = static_cast<std::size_t>(at);
  return code_point;
}

bool is_valid_utf8(std::string_view bytes) {
  bool valid = true;
  for_each_code_point(bytes, [&valid](UChar32 code_point) {
    if (code_point < 0) valid = false;
  });
  return valid;
}

std::string utf8_lossy(std::string_view bytes) {
  // Valid input is copied in one piece after a single checking pass.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  // A replacement can be longer than the bytes it stands for: a lone 0xFF byte becomes the three
  // bytes EF BF BD.
  text.reserve(bytes.size() + 8);
  for_each_code_point(bytes, [&text](UChar32 code_point) {
    append_utf8(text, code_point < 0 ? REPLACEMENT_CHARACTER : code_point);
  });
  return text;
}

std::vector<std::int32_t> code_points(std::string_view bytes) {
  std::vector<std::int32_t> points;
  points.reserve(bytes.size());
  for_each_code_point(bytes, [&points](UChar32 code_point) { points.push_back(code_point); });
  return points;
}

void append_utf8(std::string& text, std::int32_t code_point) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t written = 0;
  // U8_APPEND_UNSAFE checks nothing, so the callers shown map negative values to U+FFFD before
  // calling.
  U8_APPEND_UNSAFE(buffer, written, code_point);
  text.append(buffer, static_cast<std::size_t>(written));
}

std::string latin1_to_string(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    // Stops at the first NUL, so a zero-padded fixed field ends there; each byte is its own code
    // point, so 0xE9 becomes C3 A9.
    if (b == 0) break;
    append_utf8(text, b);
  }
  return text;
}

}  // namespace vesparo
