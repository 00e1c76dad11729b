/*
 * Parses strict semantic-version strings and orders them by semver precedence.
 * parse_release_version splits off build metadata at the first '+', then a pre-release at the
 * first '-' of what remains, and then requires exactly three numeric parts. compare_versions
 * orders by the three numbers, then by pre-release identifiers through compare_identifiers. Build
 * metadata is stored but never compared.
 */
#include "lib/update/version.hpp"

#include <algorithm>
#include <charconv>

namespace vesparo::update {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool read_number(std::string_view text, std::uint64_t& value) {
  // "0" is accepted, while "01" and "" are not. from_chars fails on values beyond 64 bits, so
  // "18446744073709551616" is refused.
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = text.find('.', start);
    // Every dot starts a new part, so "1..2" or a trailing dot gives an empty part, and empty text
    // gives one empty part; valid_identifiers and read_number reject those.
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool valid_identifiers(const std::vector<std::string_view>& ids, bool numeric_without_zero) {
  return std::all_of(ids.begin(), ids.end(), [&](std::string_view id) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), identifier_character)) return false;
    // Leading zeros are refused only for numeric pre-release identifiers, so a build identifier
    // may be "007".
    return !(numeric_without_zero && all_digits(id) && id.size() > 1 && id.front() == '0');
  });
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Leading zeros are refused, so the longer number is the larger.
    if (auto by_length = a.size() <=> b.size(); by_length != 0) return by_length;
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric) {
    // Numeric identifiers rank below alphanumeric ones, so "1" < "alpha".
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Alphanumeric identifiers compare by byte value, so "Beta" < "alpha" because upper case sorts
  // first.
  return a.compare(b) <=> 0;
}

}  // namespace

Result<ReleaseVersion> parse_release_version(std::string_view text) {
  auto invalid = [&] { return fail("version {} is not a semantic version", text); };
  ReleaseVersion version;
  std::string_view core = text;
  // For "1.0.0-rc.1+b.5" this leaves build "b.5" and core "1.0.0-rc.1" before the dash is looked
  // for.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    auto build = core.substr(plus + 1);
    if (!valid_identifiers(split_dots(build), false)) return invalid();
    version.build = std::string(build);
    core = core.substr(0, plus);
  }
  // The first '-' starts the pre-release, so later dashes belong to its identifiers: "1.0.0-rc-2"
  // has the single identifier "rc-2".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    auto ids = split_dots(core.substr(dash + 1));
    if (!valid_identifiers(ids, true)) return invalid();
    version.pre_release.assign(ids.begin(), ids.end());
    core = core.substr(0, dash);
  }
  auto numbers = split_dots(core);
  if (numbers.size() != 3 || !read_number(numbers[0], version.major) ||
      !read_number(numbers[1], version.minor) || !read_number(numbers[2], version.patch)) {
    return invalid();
  }
  return version;
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const auto common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // When all shared identifiers are equal, the longer list ranks higher, so "rc" < "rc.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace vesparo::update
