#pragma once
// Wide strings (the HID library's device strings and messages) as UTF-8 text.

#include <optional>
#include <string>
#include <string_view>

namespace vesparo {

// A wide string as UTF-8 text, or none when it holds a character that UTF-16 would carry as
// a surrogate (beyond U+FFFF), a lone surrogate, or no character at all.
std::optional<std::string> wide_to_utf8_strict(std::wstring_view text);

// A wide string as UTF-8 text, characters that cannot be written replaced by U+FFFD.
std::string wide_to_utf8_lossy(std::wstring_view text);

}  // namespace vesparo
