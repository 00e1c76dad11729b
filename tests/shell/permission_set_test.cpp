/*
 * Checks the star pattern matcher and a permission set built from a config. The matcher is
 * expected to match a pattern against the whole text, with each star taking any run of characters,
 * even an empty one. A command is allowed only when both its window and its exact name are listed.
 * An address is allowed only when it matches an allow pattern and no deny pattern.
 */
#include "shell/permission_set.hpp"

#include <gtest/gtest.h>

namespace vesparo::shell {
namespace {

TEST(MatchesPattern, StarsMatchAnyRunAndTheRestLiterally) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"http://*", "http://example.com/a?b", true},
      {"http://*", "http://", true},
      {"http://*", "https://example.com", false},
      {"http://*", "xhttp://example.com", false},
      {"mailto:*", "mailto:someone@example.com", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"main", "main", true},
      {"main", "main2", false},
      {"*", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches_pattern(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
  }
}

PermissionSet sample_permissions() {
  PermissionConfig config;
  config.windows = {"main"};
  config.allow = {"plugin:app|version", "plugin:opener|open_url"};
  config.opener_allow = {"mailto:*", "tel:*", "http://*", "https://*"};
  config.opener_deny = {"https://blocked.example/*"};
  return PermissionSet(config);
}

TEST(PermissionSet, AllowsOnlyListedCommandsInListedWindows) {
  const auto permissions = sample_permissions();
  EXPECT_TRUE(permissions.allows_command("main", "plugin:app|version"));
  EXPECT_FALSE(permissions.allows_command("main", "plugin:window|set_title_bar_style"));
  // Names are compared case by case, so an upper-case "V" is refused.
  EXPECT_FALSE(permissions.allows_command("main", "plugin:app|Version"));
  EXPECT_FALSE(permissions.allows_command("other", "plugin:app|version"));
}

TEST(PermissionSet, OpenerTakesOnlyWebMailAndPhoneAddresses) {
  const auto permissions = sample_permissions();
  for (const char* url :
       {"https://example.com/x", "http://example.com", "mailto:a@b.c", "tel:+123"}) {
    EXPECT_TRUE(permissions.opener_allows(url)) << url;
  }
  // Plain paths, unlisted schemes such as file, javascript, ftp and the page's own app scheme, and
  // the empty address are all refused.
  for (const char* url :
       {"file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "ftp://example.com",
        "app://localhost/index.html", "https://blocked.example/page", ""}) {
    EXPECT_FALSE(permissions.opener_allows(url)) << url;
  }
}

}  // namespace
}  // namespace vesparo::shell
