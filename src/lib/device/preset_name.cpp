/*
 * Turns a fixed-width name field into text, cutting trailing padding before the lossy UTF-8
 * decoding.
 */
#include "lib/device/preset_name.hpp"

#include "base/utf8_text.hpp"

namespace vesparo {

std::string decode_name_field(std::span<const std::uint8_t> field) {
  std::size_t length = field.size();
  while (length > 0 && (field[length - 1] == 0x00 || field[length - 1] == 0x20)) --length;

  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(field.data()), length));
}

}  // namespace vesparo
