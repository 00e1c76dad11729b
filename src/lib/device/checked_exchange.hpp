#pragma once
// The reply handling every device command but `echo` shares: the exchange's own
// failure unchanged, then the status byte, before any test of length or content.

#include "base/result.hpp"
#include "lib/link/exchange.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vesparo {

// The reply's payload (whole chunks, zero fill included) once its status is Ok.
Result<std::vector<std::uint8_t>> checked_exchange(LinkState& state, std::uint8_t type,
                                                   std::span<const std::uint8_t> payload,
                                                   std::chrono::milliseconds timeout);

}  // namespace vesparo
