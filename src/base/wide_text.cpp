/*
 * Treats each wchar_t as one code point and appends it with append_utf8. The strict form gives up
 * on any unit above U+FFFF or in the surrogate range. The lossy form keeps supplementary code
 * points and puts U+FFFD only for surrogates and values past U+10FFFF.
 */
#include "base/wide_text.hpp"

#include "base/utf8_text.hpp"

#include <cstdint>

namespace vesparo {
namespace {

bool is_surrogate(std::uint32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

std::optional<std::string> wide_to_utf8_strict(std::wstring_view text) {
  std::string out;
  for (wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
    if (c > 0xFFFF || is_surrogate(c)) return std::nullopt;
    append_utf8(out, static_cast<std::int32_t>(c));
  }
  return out;
}

std::string wide_to_utf8_lossy(std::wstring_view text) {
  std::string out;
  for (wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
    append_utf8(out, (c > 0x10FFFF || is_surrogate(c)) ? REPLACEMENT_CHARACTER
                                                       : static_cast<std::int32_t>(c));
  }
  return out;
}

}  // namespace vesparo
