#pragma once
// Bytes from outside (file names, device strings, name fields, sidecars, WAV comments) as
// UTF-8 text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

// U+FFFD, what stands in for a part that cannot be read or written.
inline constexpr std::int32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes read as UTF-8; every maximal ill-formed part becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The code points of `bytes` read as UTF-8; every maximal ill-formed part comes as one
// negative value.
std::vector<std::int32_t> code_points(std::string_view bytes);

// The code point that starts at `index` in `bytes` read as UTF-8, moving `index` past it; a
// maximal ill-formed part comes as one negative value. `index` must lie before the end.
std::int32_t next_code_point(std::string_view bytes, std::size_t& index);

// Appends one code point (a Unicode scalar value) to `text` in UTF-8.
void append_utf8(std::string& text, std::int32_t code_point);

// Bytes as ISO 8859-1 text (returned as UTF-8), up to the first NUL byte.
std::string latin1_to_string(std::span<const std::uint8_t> bytes);

}  // namespace vesparo
