#include "platform/wake_signal.hpp"

namespace vesparo::platform {

// The device reads here wait on the system's own objects, never on a descriptor, and
// check whether the signal's owner raised it between their short waits.
WakeSignal::WakeSignal() = default;
WakeSignal::~WakeSignal() = default;
void WakeSignal::raise() {}
void WakeSignal::lower() {}

}  // namespace vesparo::platform
