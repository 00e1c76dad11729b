#pragma once
// The headless host's end when asked to (SIGTERM, SIGINT, SIGHUP): the local listings are
// stopped, which have nothing to keep, and so is a dropped file's copy, which leaves
// nothing; the requests under way are answered (a drive write finishes), and the process
// ends without waiting for the input to run out.

#include <functional>

namespace vesparo::invoke {

// Call before any other thread starts: the signals are blocked in every thread and taken
// by one of their own, which runs `end` once one comes. `end` must not return.
void end_on_signals(std::function<void()> end);

}  // namespace vesparo::invoke
