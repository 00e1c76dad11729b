#pragma once
// The non-blocking Unix stream sockets the simulator serves on.

#include "base/result.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace vesparo::pedalsim {

// Listens on `path`, replacing a socket left there.
Result<int> listen_on(const std::filesystem::path& path);
// Closes a listener and removes its socket; nothing when `fd` is -1. Sets it to -1.
void close_listener(int& fd, const std::filesystem::path& path);
// The connections waiting on `listener`, accepted non-blocking.
std::vector<int> accept_waiting(int listener);
// Appends what the peer sent so far; false once the peer is gone.
bool receive_waiting(int fd, std::string& into);
// Sends as much of `unsent` as the socket takes and drops that from it; false once
// the peer is gone.
bool send_waiting(int fd, std::string& unsent);

}  // namespace vesparo::pedalsim
