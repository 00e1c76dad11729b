#include "lib/library/text_forms.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace vesparo {

namespace {

// U+0020 is itself a U_SPACE_SEPARATOR, so it is let through first; any other space separator,
// such as U+00A0, gets escaped.
bool is_unprintable(UChar32 code_point) {
  if (code_point == ' ') return false;
  switch (u_charType(code_point)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// The buffer fits the longest UTF-8 encoding, so the unchecked macro stays inside it for any code
// point up to U+10FFFF.
void append_code_point(std::string& out, UChar32 code_point) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, code_point);
  out.append(buffer, static_cast<std::size_t>(length));
}

// Calls `visit` with each code point of `text`; an ill-formed sequence comes as a
// negative value, once per maximal ill-formed part.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int64_t length = static_cast<std::int64_t>(text.size());
  std::int64_t index = 0;
  while (index < length) {
    UChar32 code_point = 0;
    // U8_NEXT advances `index` itself, past the whole sequence or the ill-formed part, so every
    // pass makes progress.
    U8_NEXT(bytes, index, length, code_point);
    visit(code_point);
  }
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

std::string quoted_name(std::string_view name) {
  std::string quoted = "\"";
  for_each_code_point(name, [&quoted](UChar32 code_point) {
    // An ill-formed part is shown as the replacement character U+FFFD rather than escaped.
    if (code_point < 0) code_point = 0xFFFD;
    switch (code_point) {
      case '"':
        quoted += "\\\"";
        return;
      case '\\':
        quoted += "\\\\";
        return;
      case 0:
        quoted += "\\0";
        return;
      case '\t':
        quoted += "\\t";
        return;
      case '\r':
        quoted += "\\r";
        return;
      case '\n':
        quoted += "\\n";
        return;
      default:
        break;
    }
    if (is_unprintable(code_point) || u_hasBinaryProperty(code_point, UCHAR_GRAPHEME_EXTEND)) {
      quoted += fmt::format("\\u{{{:x}}}", code_point);
    } else {
      append_code_point(quoted, code_point);
    }
  });
  quoted += '"';
  return quoted;
}

}  // namespace vesparo
