#include "lib/device/preset_name.hpp"

#include <unicode/utf8.h>

namespace vesparo {

std::string decode_name_field(std::span<const std::uint8_t> field) {
  std::size_t length = field.size();
  while (length > 0 && (field[length - 1] == 0x00 || field[length - 1] == 0x20)) --length;

  std::string text;
  text.reserve(length);
  const std::int32_t end = static_cast<std::int32_t>(length);
  std::int32_t index = 0;
  while (index < end) {
    UChar32 code_point = 0;
    U8_NEXT(field.data(), index, end,
            code_point);  // one negative value per maximal ill-formed part
    if (code_point < 0) code_point = 0xFFFD;
    char buffer[U8_MAX_LENGTH];
    std::int32_t written = 0;
    U8_APPEND_UNSAFE(buffer, written, code_point);
    text.append(buffer, static_cast<std::size_t>(written));
  }
  return text;
}

}  // namespace vesparo
