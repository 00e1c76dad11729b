#include "platform/private_socket.hpp"

#include "platform/linux/runtime_folder.hpp"

#include <sys/un.h>
#include <unistd.h>

#include <string>

namespace vesparo::platform {

namespace {

// A path the system cannot bind a socket to would leave the listener deaf and a
// second start waiting for nothing.
std::error_code socket_path_in(const std::filesystem::path& folder, std::string_view name,
                               std::filesystem::path& address) {
  std::filesystem::path path = folder / std::string(name);
  if (path.native().size() >= sizeof(sockaddr_un{}.sun_path)) {
    return std::make_error_code(std::errc::filename_too_long);
  }
  address = std::move(path);
  return {};
}

}  // namespace

std::error_code private_socket_address(std::string_view name,
                                       const std::filesystem::path& fallback_folder,
                                       std::filesystem::path& address) {
  address.clear();
  int descriptor = -1;
  std::filesystem::path runtime;
  std::error_code error = open_runtime_folder(descriptor, runtime);
  if (!error) {
    ::close(descriptor);
    error = socket_path_in(runtime, name, address);
    if (!error) return {};
  }
  // Somebody else's folder (or a planted one) must not keep the user's own programs
  // from finding each other.
  if (open_private_folder(fallback_folder, descriptor)) return error;
  ::close(descriptor);
  if (socket_path_in(fallback_folder, name, address)) return error;
  return {};
}

}  // namespace vesparo::platform
