#include "base/text_forms.hpp"

#include "base/utf8_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <cstdint>

namespace vesparo {

namespace {

bool is_unprintable(UChar32 code_point) {
  // An ordinary space stays literal; every other space separator, such as U+00A0, is escaped.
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

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

std::string quoted_name(std::string_view name) {
  std::string quoted = "\"";
  for (UChar32 code_point : code_points(name)) {
    // An ill-formed byte run shows as one literal U+FFFD, which is neither escaped nor counted as
    // unprintable.
    if (code_point < 0) code_point = REPLACEMENT_CHARACTER;
    switch (code_point) {
      case '"':
        quoted += "\\\"";
        continue;
      case '\\':
        quoted += "\\\\";
        continue;
      case 0:
        quoted += "\\0";
        continue;
      case '\t':
        quoted += "\\t";
        continue;
      case '\r':
        quoted += "\\r";
        continue;
      case '\n':
        quoted += "\\n";
        continue;
      default:
        break;
    }
    if (is_unprintable(code_point) || u_hasBinaryProperty(code_point, UCHAR_GRAPHEME_EXTEND)) {
      quoted += fmt::format("\\u{{{:x}}}", code_point);
    } else {
      append_utf8(quoted, code_point);
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace vesparo
