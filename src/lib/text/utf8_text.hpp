#pragma once
// Bytes from outside (file names, device strings, name fields, sidecars) as UTF-8 text.

#include <string>
#include <string_view>

namespace vesparo {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes read as UTF-8; every maximal ill-formed part becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vesparo
