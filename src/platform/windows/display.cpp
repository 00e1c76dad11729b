#include "platform/display.hpp"

namespace vesparo::platform {

bool display_at_hand() {
  // Every interactive session has its desktop.
  return true;
}

}  // namespace vesparo::platform
