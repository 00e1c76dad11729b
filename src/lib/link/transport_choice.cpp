/*
 * A non-empty VESPARO_SIMULATOR names the directory of a new socket transport on each call;
 * otherwise every call shares one hidapi transport.
 */
#include "lib/link/hid_transport.hpp"
#include "lib/link/hidapi_transport.hpp"
#include "lib/link/socket_transport.hpp"

#include <cstdlib>

namespace vesparo {

std::shared_ptr<HidTransport> chosen_transport() {
  if (const char* simulator = std::getenv("VESPARO_SIMULATOR"); simulator && *simulator)
    return std::make_shared<SocketTransport>(simulator);
  static const auto usb = std::make_shared<HidapiTransport>();
  return usb;
}

}  // namespace vesparo
