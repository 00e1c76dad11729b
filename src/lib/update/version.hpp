#pragma once
// Release versions and their order, to tell whether a published release is newer
// than the running program.

#include "base/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::update {

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated pre-release identifiers ("rc.1" -> {"rc", "1"}); empty for a release.
  std::vector<std::string> pre_release;
  // Build metadata; it plays no part in the order.
  std::string build;
};

// Strict semantic version: MAJOR.MINOR.PATCH without leading zeros, then optional
// "-pre.release" and "+build" parts of [0-9A-Za-z-] identifiers.
Result<ReleaseVersion> parse_release_version(std::string_view text);

// Semantic-version precedence: numbers first, a pre-release below its release,
// pre-release identifiers compared one by one (numeric ones as numbers and below
// alphanumeric ones). Build metadata is ignored.
std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

inline bool is_newer(const ReleaseVersion& candidate, const ReleaseVersion& running) {
  return compare_versions(candidate, running) == std::strong_ordering::greater;
}

}  // namespace vesparo::update
