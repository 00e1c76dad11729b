#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vesparo {

// A name field as text: trailing NUL and blank bytes cut, every ill-formed UTF-8
// part replaced by U+FFFD (so the text may be longer than the field).
std::string decode_name_field(std::span<const std::uint8_t> field);

}  // namespace vesparo
