#pragma once
// One connection to the control socket: command lines in, answer lines out.

#include <functional>
#include <string>
#include <string_view>

namespace vesparo::pedalsim {

struct ControlClient {
  int fd = -1;
  std::string partial_line;
  std::string unsent;
};

// Reads the lines that came, answers each through `run` and sends the answers;
// false once the peer is gone or sent a line longer than any command.
bool serve_control(ControlClient& client, const std::function<std::string(std::string_view)>& run);
// Sends answers the socket did not take before; false once the peer is gone.
bool flush_control(ControlClient& client);

}  // namespace vesparo::pedalsim
