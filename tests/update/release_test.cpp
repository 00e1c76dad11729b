/*
 * Tests read_newer_release, which takes a release description as JSON text, the running version
 * and the platform keys, and gives an error, no release when nothing newer is offered, or a
 * Release with version, notes, date, package URL, signature and the raw description. The
 * description helper builds a valid description for version text, with its only package under
 * linux-x86_64. Each test changes that description and checks either the fields read or the exact
 * error text.
 */
#include "lib/update/release.hpp"

#include <gtest/gtest.h>

namespace vesparo::update {
namespace {

// Platform keys in order of preference: the Debian-package test shows the -deb entry chosen when
// both are present.
const std::vector<std::string> KEYS = {"linux-x86_64-deb", "linux-x86_64"};

ReleaseVersion running() {
  // Dereferenced without a check, since the literal is a valid version; every test compares
  // against 1.0.1.
  return *parse_release_version("1.0.1");
}

Result<std::optional<Release>> read(const nlohmann::json& description) {
  // The JSON is dumped to text first, because read_newer_release parses the description as it
  // would arrive from the server.
  return read_newer_release(description.dump(), running(), KEYS);
}

nlohmann::json description(std::string version) {
  return {{"version", std::move(version)},
          {"notes", "Faster backups."},
          {"pub_date", "2025-03-01T10:00:00Z"},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://example.com/p.deb"}, {"signature", "c2ln"}}}}}};
}

TEST(ReleaseDescriptionTest, ANewerReleaseCarriesItsPackageNotesAndDate) {
  auto release = read(description("1.0.2"));
  ASSERT_TRUE(release) << release.error();
  ASSERT_TRUE(release->has_value());
  const Release& r = **release;
  EXPECT_EQ(r.version_text, "1.0.2");
  EXPECT_EQ(r.notes, "Faster backups.");
  EXPECT_EQ(r.pub_date, "2025-03-01T10:00:00Z");
  EXPECT_EQ(r.url, "https://example.com/p.deb");
  EXPECT_EQ(r.signature, "c2ln");
  // raw must hold the whole description. Parsing the same dump as ordered_json keeps the key order
  // of that dump, so both sides serialise to identical text.
  EXPECT_EQ(r.raw.dump(), nlohmann::ordered_json::parse(description("1.0.2").dump()).dump());
}

TEST(ReleaseDescriptionTest, TheDebianPackageIsPreferredAndNotesAndDateMayBeMissing) {
  auto d = description("1.1.0");
  d.erase("notes");
  // A null pub_date is read as missing, just like the erased notes.
  d["pub_date"] = nullptr;
  d["platforms"]["linux-x86_64-deb"] = {{"url", "https://example.com/p2.deb"}, {"signature", "x"}};
  auto release = read(d);
  ASSERT_TRUE(release && release->has_value());
  EXPECT_EQ((*release)->url, "https://example.com/p2.deb");
  EXPECT_EQ((*release)->notes, std::nullopt);
  EXPECT_EQ((*release)->pub_date, std::nullopt);
}

TEST(ReleaseDescriptionTest, AReleaseNoNewerIsNoUpdateWhateverElseItHolds) {
  // A pre-release of 1.0.1 orders below it and build metadata orders equal, so none of these is
  // newer. platforms is removed to show that a version no newer is answered before a package is
  // required.
  for (const char* version : {"1.0.1", "1.0.0", "0.9.0", "1.0.1-rc.2", "1.0.1+rebuild"}) {
    auto d = description(version);
    d.erase("platforms");
    auto release = read(d);
    ASSERT_TRUE(release) << version << ": " << release.error();
    EXPECT_FALSE(release->has_value()) << version;
  }
}

TEST(ReleaseDescriptionTest, RefusesDescriptionsItCannotUse) {
  auto no_platforms = description("1.0.2");
  no_platforms.erase("platforms");
  auto other_platform = description("1.0.2");
  other_platform["platforms"] = {{"windows-x86_64", {{"url", "https://e/x"}, {"signature", "s"}}}};
  auto no_signature = description("1.0.2");
  no_signature["platforms"]["linux-x86_64"].erase("signature");
  auto plain_package = description("1.0.2");
  plain_package["platforms"]["linux-x86_64"]["url"] = "http://example.com/p.deb";
  auto file_package = description("1.0.2");
  file_package["platforms"]["linux-x86_64"]["url"] = "file:///tmp/p.deb";
  auto bad_notes = description("1.0.2");
  bad_notes["notes"] = 3;

  struct Case {
    std::string text;
    std::string error;
  };
  // A version that is not a string counts as missing. The "v" prefix fails the semantic version
  // rule. http and file URLs are refused with the package URL named. A notes value that is not a
  // string is refused rather than dropped.
  const Case cases[] = {
      {"<html>", "release description: not a JSON object"},
      {"[1]", "release description: not a JSON object"},
      {R"({"notes":"x"})", "release description: `version` is missing"},
      {R"({"version":2})", "release description: `version` is missing"},
      {R"({"version":"v1.0.2"})", "release description: version v1.0.2 is not a semantic version"},
      {no_platforms.dump(), "release description: `platforms` is missing"},
      {other_platform.dump(), "release description: no package of 1.0.2 for linux-x86_64"},
      {no_signature.dump(),
       "release description: the package for linux-x86_64 needs a `url` and a `signature`"},
      {plain_package.dump(),
       "refusing the update package http://example.com/p.deb: updates travel only over HTTPS"},
      {file_package.dump(),
       "refusing the update package file:///tmp/p.deb: updates travel only over HTTPS"},
      {bad_notes.dump(), "release description: `notes` is not a text"},
  };
  for (const auto& c : cases) {
    auto release = read_newer_release(c.text, running(), KEYS);
    ASSERT_FALSE(release) << c.text;
    EXPECT_EQ(release.error(), c.error);
  }
}

}  // namespace
}  // namespace vesparo::update
