#pragma once
// Everything the window needs, built once before it exists.

#include "base/result.hpp"
#include "shell/app_config.hpp"
#include "shell/embedded_files.hpp"
#include "shell/permission_set.hpp"

#include <string_view>

namespace vesparo::shell {

struct SemanticVersion {
  unsigned long major = 0;
  unsigned long minor = 0;
  unsigned long patch = 0;
  std::string pre_release;
  std::string build;
};

// Strict semantic-version reading: numbers without leading zeros, optional
// "-pre.release" and "+build" parts of dot-separated [0-9A-Za-z-] identifiers.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct AppContext {
  AppConfig config;
  SemanticVersion version;
  WindowConfig main_window;
  PermissionSet permissions;
  EmbeddedFiles files;
};

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Checks the generated configuration and assembles the context around the file set.
Result<AppContext> build_app_context(AppConfig config, EmbeddedFiles files);

}  // namespace vesparo::shell
