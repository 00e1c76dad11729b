/*
 * Converts wide strings to UTF-8 one wide unit at a time, never combining surrogate pairs. The
 * strict form refuses surrogates and anything above 0xFFFF; the lossy form puts U+FFFD in place of
 * surrogates and of values above 0x10FFFF.
 */
#include "lib/link/text_encoding.hpp"

#include <cstdint>

namespace vesparo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes one to four bytes chosen by range: U+00E9, for example, is below 0x800 and becomes 0xC3
// 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_surrogate(std::uint32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

std::optional<std::string> wide_to_utf8_strict(std::wstring_view text) {
  std::string out;
  for (wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
    // One refused unit fails the whole conversion; no partial text is returned.
    if (c > 0xFFFF || is_surrogate(c)) return std::nullopt;
    append_utf8(out, c);
  }
  return out;
}

std::string wide_to_utf8_lossy(std::wstring_view text) {
  std::string out;
  for (wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
    append_utf8(out, (c > 0x10FFFF || is_surrogate(c)) ? kReplacement : c);
  }
  return out;
}

}  // namespace vesparo
