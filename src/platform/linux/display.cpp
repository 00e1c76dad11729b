#include "platform/display.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

namespace vesparo::platform {

bool display_at_hand() {
  const char* named = std::getenv("DISPLAY");
  if (named == nullptr || *named == '\0') return false;
  // The toolkit's own first step on this window system, with the same address and
  // credentials.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

}  // namespace vesparo::platform
