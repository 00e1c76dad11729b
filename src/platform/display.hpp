#pragma once
// Whether this process can show a window to a person: a start over a remote shell or
// from a script may have no display, or name one that nothing serves, and must then say
// everything on its standard error.

namespace vesparo::platform {

// On Linux, whether the X display that DISPLAY names answers a connection: named alone
// is not enough, since a display that cannot be reached ends the window toolkit where
// it starts. On Windows always: every interactive session has its desktop.
bool display_at_hand();

}  // namespace vesparo::platform
