/*
 * Tests parse_release_version, compare_versions and is_newer against Semantic Versioning rules.
 * These are numeric comparison of major, minor and patch; a pre-release ordered below its release;
 * pre-release identifiers compared numerically or as text, with numeric ones lower; and build
 * metadata ignored. The version helper records a non-fatal failure for text that does not parse
 * and returns a default version so the comparison loop goes on.
 */
#include "lib/update/version.hpp"

#include <gtest/gtest.h>

namespace vesparo::update {
namespace {

ReleaseVersion version(std::string_view text) {
  auto parsed = parse_release_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : ReleaseVersion{};
}

TEST(ReleaseVersionTest, OrdersAsSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  // The last case uses 18446744073709551615, the largest 64-bit unsigned value, so numbers must be
  // held in the full range; one more is refused in the next test.
  const Case cases[] = {
      {"1.0.2", "1.0.1", std::strong_ordering::greater},
      {"1.0.1", "1.0.1", std::strong_ordering::equal},
      {"1.0.0", "1.0.1", std::strong_ordering::less},
      {"1.10.0", "1.9.0", std::strong_ordering::greater},
      {"2.0.0", "1.99.99", std::strong_ordering::greater},
      {"0.9.9", "1.0.0", std::strong_ordering::less},
      {"1.0.1-rc.1", "1.0.1", std::strong_ordering::less},
      {"1.0.1-rc.1", "1.0.0", std::strong_ordering::greater},
      {"1.0.1-alpha", "1.0.1-alpha.1", std::strong_ordering::less},
      {"1.0.1-alpha.1", "1.0.1-alpha.beta", std::strong_ordering::less},
      {"1.0.1-beta.2", "1.0.1-beta.11", std::strong_ordering::less},
      {"1.0.1-rc.1", "1.0.1-beta.11", std::strong_ordering::greater},
      {"1.0.1+build.7", "1.0.1", std::strong_ordering::equal},
      {"18446744073709551615.0.0", "18446744073709551614.0.0", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    // Both sides are parsed through the helper, so a parse failure shows up as its own failure
    // next to the wrong ordering.
    EXPECT_EQ(compare_versions(version(c.a), version(c.b)), c.expected) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(is_newer(version("1.0.2"), version("1.0.1")));
  EXPECT_FALSE(is_newer(version("1.0.1"), version("1.0.1")));
  // Build metadata orders equal, so a different build of the running version is not newer.
  EXPECT_FALSE(is_newer(version("1.0.1+other-build"), version("1.0.1")));
}

TEST(ReleaseVersionTest, RefusesWhatIsNotASemanticVersion) {
  // Refused here: missing or extra parts, leading zeros in numbers and in numeric pre-release
  // identifiers, a "v" prefix, empty identifiers, an empty pre-release or build, an underscore in
  // build metadata, leading space or sign, and 18446744073709551616, which overflows 64 bits.
  for (const char* text :
       {"", "1.0", "1.0.1.2", "01.0.1", "1.00.1", "v1.0.2", "1.0.x", "1..1", "1.0.1-", "1.0.1-01",
        "1.0.1-a..b", "1.0.1+", "1.0.1+a_b", " 1.0.1", "-1.0.1", "18446744073709551616.0.0"}) {
    auto parsed = parse_release_version(text);
    ASSERT_FALSE(parsed) << text;
    // The error quotes the text as given, so the empty case reads with two spaces.
    EXPECT_EQ(parsed.error(), fmt::format("version {} is not a semantic version", text));
  }
}

}  // namespace
}  // namespace vesparo::update
