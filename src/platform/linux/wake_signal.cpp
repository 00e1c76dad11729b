/*
 * Wraps a Linux eventfd counter: raise adds one, which makes the descriptor poll readable, and
 * lower reads the counter back to zero.
 */
#include "platform/wake_signal.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vesparo::platform {

// Non-blocking, so lowering a signal that is not raised returns at once instead of waiting; a
// failed eventfd leaves -1, and raise and lower then do nothing.
WakeSignal::WakeSignal() : descriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void WakeSignal::raise() {
  if (descriptor_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(descriptor_, &one, sizeof one);
}

void WakeSignal::lower() {
  if (descriptor_ < 0) return;
  // Reading takes the whole count, however often it was raised.
  std::uint64_t count = 0;
  [[maybe_unused]] auto taken = ::read(descriptor_, &count, sizeof count);
}

}  // namespace vesparo::platform
