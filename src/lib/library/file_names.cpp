#include "lib/library/file_names.hpp"

#include "base/text_forms.hpp"
#include "base/utf8_text.hpp"

#include <unicode/uchar.h>

#include <cstdint>
#include <vector>

namespace vesparo {

namespace {

bool is_ascii_letter_or_digit(UChar32 c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (ascii_lower(tail[i]) != suffix[i]) return false;
  }
  return true;
}

// Characters a name keeps only at the cost of rows that ring, break or read backwards:
// the controls, the direction marks, embeddings, overrides and isolates, and the line
// and paragraph separators.
bool is_control_or_direction(std::int32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool is_acceptable_stem(std::string_view stem) {
  if (stem.empty() || stem.front() == '.' || stem.back() == '.') return false;
  if (stem.find("..") != std::string_view::npos || !is_valid_utf8(stem)) return false;
  for (const std::int32_t c : code_points(stem)) {
    if (is_control_or_direction(c) || c == '/' || c == '\\') return false;
  }
  return true;
}

// At most `limit` bytes of UTF-8 `text`, never ending inside a character.
std::string_view cut_between_characters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string local_file_stem(std::string_view stem) {
  std::string_view kept = cut_between_characters(stem, LOCAL_STEM_MAX_BYTES);
  // The cut can leave a dot at the end, which the extension's dot would double.
  if (is_acceptable_stem(kept)) return std::string(kept);
  return std::string(cut_between_characters(sanitize_file_name(stem), LOCAL_STEM_MAX_BYTES));
}

std::string sanitize_file_name(std::string_view name) {
  // Decoded first so that trimming sees Unicode white space and every character,
  // however many bytes it takes, maps to one "_". An ill-formed byte run counts as one
  // character.
  const std::vector<std::int32_t> characters = code_points(name);
  auto is_space = [](UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); };
  std::size_t first = 0;
  std::size_t end = characters.size();
  while (first < end && is_space(characters[first])) ++first;
  while (end > first && is_space(characters[end - 1])) --end;

  std::string stem;
  stem.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) {
    UChar32 c = characters[i];
    bool kept = is_ascii_letter_or_digit(c) || c == '-' || c == '_' || c == '!';
    stem += kept ? static_cast<char>(c) : '_';
  }
  return stem.empty() ? "preset" : stem;
}

bool check_library_file_name(std::string_view file_name) {
  if (file_name.empty() || file_name.front() == '.') return false;
  // A NUL would cut the name short at the system call, so it is refused with the
  // separators.
  if (file_name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return false;
  }
  if (file_name.find("..") != std::string_view::npos) return false;
  return ends_with_ignoring_ascii_case(file_name, ".vps");
}

bool is_backup_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return name.find_first_not_of(BACKUP_NAME_CHARS) == std::string_view::npos;
}

bool has_preset_extension(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return ends_with_ignoring_ascii_case(file_name.substr(dot), ".vps") &&
         file_name.size() - dot == 4;
}

}  // namespace vesparo
