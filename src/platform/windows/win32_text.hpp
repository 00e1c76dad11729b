#pragma once
// Text at the Win32 boundary: UTF-16 there, UTF-8 everywhere inside.

#include <string>
#include <string_view>

namespace vesparo::platform {

// UTF-16 with its terminating NUL, as every Windows call takes text. Ill-formed UTF-8
// becomes U+FFFD.
std::wstring to_wide(std::string_view text);

// UTF-8 of what a Windows call gave; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace vesparo::platform
