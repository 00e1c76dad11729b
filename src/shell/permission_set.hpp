#pragma once
// Which facility commands the window may call, and which addresses the opener
// may open.

#include "shell/app_config.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vesparo::shell {

// `*` matches any run of characters (none included); everything else literally.
bool matches_pattern(std::string_view pattern, std::string_view text);

class PermissionSet {
 public:
  PermissionSet() = default;
  explicit PermissionSet(PermissionConfig config) : config_(std::move(config)) {}

  bool allows_command(std::string_view window, std::string_view command) const;
  bool opener_allows(std::string_view url) const;

  const PermissionConfig& config() const { return config_; }

 private:
  PermissionConfig config_;
};

}  // namespace vesparo::shell
