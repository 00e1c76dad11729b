#pragma once
// How names and paths are turned into the texts that reach the page.

#include <filesystem>
#include <string>
#include <string_view>

namespace vesparo {

// A path as text; any part that is not valid UTF-8 becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

// A name in double quotes with quotes, backslashes, NUL, tab, CR and LF escaped, and
// every other control, unprintable or combining character written as \u{hex}, so an
// error text shows exactly what was sent.
std::string quoted_name(std::string_view name);

}  // namespace vesparo
