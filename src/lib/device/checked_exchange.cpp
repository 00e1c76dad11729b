/*
 * Makes one HID exchange and returns its payload only when both the exchange and the reply's
 * status check succeed, passing either failure on unchanged.
 */
#include "lib/device/checked_exchange.hpp"

namespace vesparo {

Result<std::vector<std::uint8_t>> checked_exchange(LinkState& state, std::uint8_t type,
                                                   std::span<const std::uint8_t> payload,
                                                   std::chrono::milliseconds timeout) {
  auto reply = hid_exchange(state, type, payload, timeout);
  if (!reply) return reply.failure();
  if (auto status = check_reply_status(reply->payload); !status) return status.failure();
  return std::move(reply->payload);
}

}  // namespace vesparo
