/*
 * Tests the strict semantic-version reader and the build of the application context from the
 * generated configuration. A good build carries the product, main-window and updater settings and
 * a permission set that answers command and opener queries; a bad version, no main window or a bad
 * allow entry makes it fail.
 */
#include "shell/app_context.hpp"

#include <gtest/gtest.h>

namespace vesparo::shell {
namespace {

TEST(SemanticVersion, ReadsStrictSemanticVersions) {
  auto plain = parse_semantic_version("1.0.1");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->major, 1u);
  EXPECT_EQ(plain->minor, 0u);
  EXPECT_EQ(plain->patch, 1u);
  EXPECT_TRUE(plain->pre_release.empty());

  // The pre-release follows the hyphen and the build follows the plus; neither changes the 2.10.0
  // numbers.
  auto full = parse_semantic_version("2.10.0-rc.1+build.7");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->minor, 10u);
  EXPECT_EQ(full->pre_release, "rc.1");
  EXPECT_EQ(full->build, "build.7");

  // Each entry breaks one rule: two or four parts, a leading zero, a non-digit, empty input or an
  // empty part, an empty pre-release, build or pre-release identifier, a leading v, or a trailing
  // space. Every one must give the same message with the input quoted back.
  for (const char* bad : {"1.0", "1.0.1.2", "01.0.1", "1.0.x", "", "1..1", "1.0.1-", "1.0.1+",
                          "1.0.1-rc..1", "v1.0.1", "1.0.1 "}) {
    auto result = parse_semantic_version(bad);
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error(), fmt::format("version {} is not a semantic version", bad));
  }
}

TEST(AppContext, TheProgramsConfigurationBuildsIntoTheExpectedWindow) {
  // A default-constructed EmbeddedFiles is enough for the build to succeed.
  auto context = build_app_context(generated_app_config(), EmbeddedFiles());
  ASSERT_TRUE(context) << context.error();
  const auto& config = context->config;
  EXPECT_EQ(config.product_name, "VESPARO Librarian");
  EXPECT_EQ(config.version, "1.0.1");
  EXPECT_EQ(config.identifier, "com.tornwick.vesparo-librarian");

  const auto& window = context->main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "VESPARO Librarian");
  EXPECT_EQ(window.width, 1760);
  EXPECT_EQ(window.height, 980);
  EXPECT_EQ(window.min_width, 1140);
  EXPECT_EQ(window.min_height, 700);
  EXPECT_TRUE(window.resizable);
  EXPECT_FALSE(window.maximized);
  EXPECT_FALSE(window.center);
  EXPECT_FALSE(window.zoom_hotkeys_enabled);
  EXPECT_TRUE(window.drag_drop_enabled);

  const auto& updater = config.updater;
  ASSERT_EQ(updater.endpoints.size(), 1u);
  // Only the scheme and path suffix are checked, and the key only by its length.
  EXPECT_TRUE(updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(updater.endpoints[0].ends_with("/pages/vesparo-librarian-update"));
  EXPECT_EQ(updater.pubkey.size(), 152u);

  EXPECT_TRUE(context->permissions.allows_command("main", "plugin:app|version"));
  EXPECT_TRUE(context->permissions.allows_command("main", "plugin:process|restart"));
  // The main window's grant leaves out set_title_bar_style, and the opener refuses file:
  // addresses.
  EXPECT_FALSE(context->permissions.allows_command("main", "plugin:window|set_title_bar_style"));
  EXPECT_TRUE(context->permissions.opener_allows("https://example.com"));
  EXPECT_FALSE(context->permissions.opener_allows("file:///etc/passwd"));
}

TEST(AppContext, RefusesAConfigurationItCannotRun) {
  auto bad_version = generated_app_config();
  bad_version.version = "1.0";
  auto result = build_app_context(bad_version, EmbeddedFiles());
  ASSERT_FALSE(result);
  // The build passes the version reader's message through unchanged.
  EXPECT_EQ(result.error(), "version 1.0 is not a semantic version");

  auto no_main = generated_app_config();
  // Renaming the first window to other leaves no window labelled main, and the build refuses that.
  no_main.windows.front().label = "other";
  EXPECT_FALSE(build_app_context(no_main, EmbeddedFiles()));

  auto bad_permission = generated_app_config();
  // A bare version entry with no plugin: prefix is not accepted in the allow list.
  bad_permission.permissions.allow.push_back("version");
  EXPECT_FALSE(build_app_context(bad_permission, EmbeddedFiles()));
}

}  // namespace
}  // namespace vesparo::shell
