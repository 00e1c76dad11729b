#pragma once
// The one connection to the pedal: opening it on its own I/O thread, and closing it.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/link/hid_transport.hpp"
#include "lib/link/link_state.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vesparo {

inline constexpr std::uint16_t PEDAL_VENDOR_ID = 0x0483;
inline constexpr std::uint16_t PEDAL_PRODUCT_ID = 0x572B;
inline constexpr std::uint16_t PEDAL_PRODUCT_ID_ALT = 0x5750;

// Opens the pedal by `path`, or without one by vendor and product id (0x572B, then 0x5750),
// on a new I/O thread, and stores the connection. Holds the state's lock for the whole call.
// Fails with "already connected" while a connection is stored, even one whose loop ended.
Result<void> connect(const AppHandle& app, LinkState& state, std::optional<std::string> path);
Result<void> connect(const AppHandle& app, LinkState& state, std::optional<std::string> path,
                     std::shared_ptr<HidTransport> transport);

// Takes the connection out, stops its I/O thread and waits for it. Nothing stored is fine.
Result<void> disconnect(LinkState& state);

// Called on the I/O thread with that thread's library context.
Result<std::unique_ptr<HidDevice>> open_pedal(HidContext& context,
                                              const std::optional<std::string>& path);

}  // namespace vesparo
