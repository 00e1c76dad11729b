/*
 * Gives the simulated pedal a remover whose unmount does nothing and whose power_off sends one
 * "eject" line over a Unix stream socket in the simulator folder, then reads one newline-ended
 * line back. request builds the address and owns the descriptor, closing it whatever exchange
 * returns; exchange connects, sends and reads.
 */
#include "platform/linux/drive_simulator.hpp"

#include "platform/linux/failed_call.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vesparo::platform {

namespace {

namespace fs = std::filesystem;

// The simulated pedal takes its drive away whole on "eject"; there is nothing to
// unmount separately.
class SimulatorRemover : public VolumeRemover {
 public:
  explicit SimulatorRemover(fs::path control_socket) : control_socket_(std::move(control_socket)) {}

  Result<UnmountOutcome> unmount(const PedalVolume&) override { return UnmountOutcome::unmounted; }

  Result<void> power_off(const PedalVolume&) override {
    auto answer = request("eject");
    if (!answer) return answer.failure();
    // Only "ok" alone, or "ok " followed by more, counts as success, so "okay" is a failure.
    if (*answer == "ok" || answer->rfind("ok ", 0) == 0) return {};
    std::string reason = *answer;
    // Drops the 7-character "error: " prefix, so "error: busy" becomes "eject failed: busy".
    if (reason.rfind("error: ", 0) == 0) reason.erase(0, 7);
    return fail("eject failed: {}", reason);
  }

 private:
  Result<std::string> request(const std::string& command) const {
    const std::string path = control_socket_.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the closing zero, hence the >= test and the copy of size()+1 bytes.
    if (path.size() >= sizeof address.sun_path) return failed_call("connect " + path, ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed_call("socket", errno);
    auto result = exchange(fd, address, command);
    ::close(fd);
    return result;
  }

  Result<std::string> exchange(int fd, const sockaddr_un& address,
                               const std::string& command) const {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return failed_call("connect " + control_socket_.string(), errno);
    // A guard against a simulator that never answers, not a pace.
    timeval guard{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    const std::string line = command + "\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
      return failed_call("send", errno);
    std::string answer;
    char c = 0;
    while (true) {
      // One byte at a time, so the read stops right at the newline; when the guard runs out, recv
      // fails and that failure is returned.
      ssize_t got = ::recv(fd, &c, 1, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return failed_call("recv", errno);
      // A peer that closes without a newline still yields what it sent.
      if (got == 0 || c == '\n') break;
      answer += c;
    }
    return answer;
  }

  fs::path control_socket_;
};

}  // namespace

std::unique_ptr<VolumeRemover> simulator_remover(const fs::path& simulator_dir) {
  return std::make_unique<SimulatorRemover>(simulator_dir / "control.sock");
}

}  // namespace vesparo::platform
