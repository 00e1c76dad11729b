/*
 * Serves one control connection: received bytes collect in partial_line, each complete line is
 * answered through `run`, and the answers wait in unsent until the socket takes them.
 */
#include "control_client.hpp"

#include "unix_sockets.hpp"

namespace vesparo::pedalsim {

namespace {

constexpr std::size_t LINE_LIMIT = 1 << 16;

}  // namespace

bool serve_control(ControlClient& client, const std::function<std::string(std::string_view)>& run) {
  const bool alive = receive_waiting(client.fd, client.partial_line);
  // The whole buffer is measured, not a single line, so more than 65536 unsplit bytes end the
  // connection.
  if (!alive || client.partial_line.size() > LINE_LIMIT) return false;
  std::size_t end;
  while ((end = client.partial_line.find('\n')) != std::string::npos) {
    std::string line = client.partial_line.substr(0, end);
    client.partial_line.erase(0, end + 1);
    // A trailing carriage return is dropped so that CRLF input matches the command names.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    client.unsent += run(line) + "\n";
  }
  return flush_control(client);
}

bool flush_control(ControlClient& client) {
  return send_waiting(client.fd, client.unsent);
}

}  // namespace vesparo::pedalsim
