#pragma once
// Whether this process has a display to show windows on: a start over a remote shell or
// from a script may have none, and must then say everything on its standard error.

namespace vesparo::platform {

// On Linux, whether DISPLAY or WAYLAND_DISPLAY names one; on Windows always.
bool display_at_hand();

}  // namespace vesparo::platform
