#pragma once
// The link's USB side replaced by the simulated pedal: `<dir>/hid.sock`, a Unix stream
// socket carrying bare 64-byte reports both ways; one connection is one open device.

#include "lib/link/hid_transport.hpp"

#include <filesystem>

namespace vesparo {

inline constexpr std::uint16_t SIMULATED_VENDOR_ID = 0x0483;
inline constexpr std::uint16_t SIMULATED_PRODUCT_ID = 0x572B;

class SocketTransport final : public HidTransport {
 public:
  explicit SocketTransport(std::filesystem::path directory);

  // Lists the one simulated pedal while its socket exists and accepts.
  Result<std::unique_ptr<HidContext>> create_context() override;

  const std::string& socket_path() const { return socket_path_; }

 private:
  std::string socket_path_;
};

}  // namespace vesparo
