#pragma once
// The application's fixed configuration, written at build time from config/.

#include <string>
#include <vector>

namespace vesparo::shell {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximized = false;
  bool center = false;
  bool fullscreen = false;
  bool decorations = true;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  // minisign public-key text, Base64-encoded; verifies downloaded releases.
  std::string pubkey;
};

struct PermissionConfig {
  std::vector<std::string> windows;
  // Full facility command names: "plugin:<group>|<command>".
  std::vector<std::string> allow;
  // Address patterns of the opener, `*` matching any run of characters.
  std::vector<std::string> opener_allow;
  std::vector<std::string> opener_deny;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_authors;
  std::string package_short_name;
  std::vector<WindowConfig> windows;
  UpdaterConfig updater;
  PermissionConfig permissions;
};

// Defined by the code generated from the configuration files.
AppConfig generated_app_config();

}  // namespace vesparo::shell
