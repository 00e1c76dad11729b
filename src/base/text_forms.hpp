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

// Letters A-Z lowered and nothing else: how a file system that ignores case compares
// the ASCII names this program makes and looks for.
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

}  // namespace vesparo
