#include "lib/link/text_encoding.hpp"

#include <cstdint>

namespace vesparo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    // Take continuation bytes while they keep the sequence well-formed; a broken sequence
    // becomes one U+FFFD for its longest valid start.
    std::size_t taken = 1;
    bool valid = length > 0;
    while (valid && taken < length) {
      if (i + taken >= bytes.size()) {
        valid = false;
        break;
      }
      const auto next = static_cast<std::uint8_t>(bytes[i + taken]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      const char32_t grown = (c << 6) | (next & 0x3F);
      // Reject overlong forms, surrogates and values past U+10FFFF as soon as they show.
      if (taken == 1 && ((length == 3 && lead == 0xE0 && next < 0xA0) ||
                         (length == 3 && lead == 0xED && next > 0x9F) ||
                         (length == 4 && lead == 0xF0 && next < 0x90) ||
                         (length == 4 && lead == 0xF4 && next > 0x8F))) {
        valid = false;
        break;
      }
      c = grown;
      ++taken;
    }
    if (valid && c >= minimum) {
      append_utf8(out, c);
    } else {
      append_utf8(out, kReplacement);
    }
    i += taken;
  }
  return out;
}

std::optional<std::string> wide_to_utf8_strict(std::wstring_view text) {
  std::string out;
  for (wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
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
