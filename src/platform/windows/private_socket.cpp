#include "platform/private_socket.hpp"

#include <string>

namespace vesparo::platform {

std::error_code private_socket_address(std::string_view name,
                                       const std::filesystem::path& /*fallback_folder*/,
                                       std::filesystem::path& address) {
  // A named pipe belongs to no folder; its listener gives access to this user alone.
  address = std::string(name);
  return {};
}

}  // namespace vesparo::platform
