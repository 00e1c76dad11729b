/*
 * Non-blocking Unix stream socket helpers for a poll loop. listen_on makes a listener,
 * accept_waiting takes every pending connection, and receive_waiting and send_waiting move as many
 * bytes as the socket allows without blocking. A false result means the peer has gone or a hard
 * error occurred.
 */
#include "unix_sockets.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesparo::pedalsim {

namespace {

// EINTR is counted with EAGAIN, so an interrupted call is simply tried again on the next poll.
bool would_block() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

Result<int> listen_on(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // sun_path must also hold the terminating NUL, so the path has to be shorter than the field.
  if (text.size() >= sizeof(address.sun_path)) return fail("socket path too long: {}", text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  ::unlink(text.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("socket failed (os error {})", errno);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 16) != 0) {
    const int error = errno;
    ::close(fd);
    return fail("listen on {} failed (os error {})", text, error);
  }
  return fd;
}

void close_listener(int& fd, const std::filesystem::path& path) {
  if (fd < 0) return;
  ::close(fd);
  fd = -1;
  ::unlink(path.c_str());
}

std::vector<int> accept_waiting(int listener) {
  std::vector<int> accepted;
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Any failure ends the loop, EAGAIN once nothing is waiting included; other errors go
    // unreported.
    if (fd < 0) break;
    accepted.push_back(fd);
  }
  return accepted;
}

// Bytes received before a close are still appended. Returns false on an orderly close (recv gives
// 0) or a hard error, and true once the socket has nothing more to read.
bool receive_waiting(int fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
    if (got == 0) return false;
    if (got < 0) return would_block();
    into.append(buffer, static_cast<std::size_t>(got));
  }
}

// Sent bytes are erased from the front, so unsent keeps the rest for the next writable event.
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Returns true when everything
// went out or the socket is full.
bool send_waiting(int fd, std::string& unsent) {
  while (!unsent.empty()) {
    const ssize_t sent = ::send(fd, unsent.data(), unsent.size(), MSG_NOSIGNAL);
    if (sent < 0) return would_block();
    unsent.erase(0, static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace vesparo::pedalsim
