#pragma once
// Bytes from outside (file names, device strings, name fields, sidecars) as UTF-8 text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes read as UTF-8; every maximal ill-formed part becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The code points of `bytes` read as UTF-8; every maximal ill-formed part comes as one
// negative value.
std::vector<std::int32_t> code_points(std::string_view bytes);

// Appends one code point (a Unicode scalar value) to `text` in UTF-8.
void append_utf8(std::string& text, std::int32_t code_point);

}  // namespace vesparo
