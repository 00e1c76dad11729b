#include "platform/display.hpp"

#include <cstdlib>

namespace vesparo::platform {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool display_at_hand() {
  return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY");
}

}  // namespace vesparo::platform
