/*
 * Stands in for the USB link with a Unix stream socket. create_context probes the socket and lists
 * one simulated device when it accepts. SocketContext opens only that path or that vendor and
 * product pair, and each open makes a fresh connection wrapped in a SocketDevice. Writes drop the
 * report id byte and send the rest. Reads gather bytes until a whole 64-byte report is held,
 * returning early when the ReadWake is raised.
 */
#include "lib/link/socket_transport.hpp"

#include "protocol/report.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace vesparo {
namespace {

Failure os_failure(std::string_view what, int error) {
  return Failure{library_error_text(fmt::format("{}: {}", what, std::strerror(error)))};
}

Result<int> connect_to(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the path plus a terminating NUL, which the zeroed address supplies; a
  // path of the full size or longer fails as ENAMETOOLONG.
  if (path.size() >= sizeof address.sun_path)
    return os_failure(fmt::format("Failed to open a device with path '{}'", path), ENAMETOOLONG);
  std::memcpy(address.sun_path, path.data(), path.size());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return os_failure("socket", errno);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // errno is saved before close can change it.
    const int error = errno;
    ::close(fd);
    return os_failure(fmt::format("Failed to open a device with path '{}'", path), error);
  }
  return fd;
}

class SocketDevice final : public HidDevice {
 public:
  explicit SocketDevice(int fd) : fd_(fd) {}
  ~SocketDevice() override { ::close(fd_); }

  // The report id byte stays on the host: the socket carries the bare report.
  Result<void> write(std::span<const std::uint8_t> buffer) override {
    // Skips the leading report id byte; on an empty buffer, min makes the subspan empty rather
    // than out of range.
    auto report = buffer.subspan(std::min<std::size_t>(1, buffer.size()));
    while (!report.empty()) {
      // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE; a partial
      // send loops on the remainder.
      const ssize_t sent = ::send(fd_, report.data(), report.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        return os_failure("hid_write", errno);
      }
      report = report.subspan(static_cast<std::size_t>(sent));
    }
    return {};
  }

  // A stream may deliver a report in pieces: the pieces are kept until all 64 bytes are in.
  Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                           const ReadWake& wake) override {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (held_ < REPORT_LEN) {
      // A raised wake returns 0 even in the middle of a report; the bytes already held stay in
      // pending_ for the next call.
      if (wake.raised()) return std::size_t{0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // Past the deadline with nothing held, the read ends at once; with a partial report held,
      // one more poll runs with zero wait.
      if (left.count() <= 0 && held_ == 0) return std::size_t{0};
      std::array<pollfd, 2> waits{pollfd{fd_, POLLIN, 0}, pollfd{wake.descriptor(), POLLIN, 0}};
      // Without a wake descriptor, only the socket is polled.
      const nfds_t count = wake.descriptor() >= 0 ? 2 : 1;
      const int ready =
          ::poll(waits.data(), count, static_cast<int>(std::max<long>(left.count(), 0)));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return os_failure("hid_read_timeout: poll", errno);
      }
      if (ready == 0) {
        // A deadline passing with a partial report held also returns 0, and the held bytes are
        // kept.
        if (left.count() <= 0) return std::size_t{0};
        continue;
      }
      if (waits[0].revents & POLLIN) {
        const ssize_t got = ::recv(fd_, pending_.data() + held_, REPORT_LEN - held_, 0);
        if (got < 0) {
          if (errno == EINTR || errno == EAGAIN) continue;
          // The pedal going away mid-stream resets the socket; it is the same unplug.
          if (errno == ECONNRESET || errno == ECONNABORTED) return disconnected();
          return os_failure("hid_read_timeout", errno);
        }
        // recv returning 0 means the peer closed the stream, which is reported like an unplug.
        if (got == 0) return disconnected();
        held_ += static_cast<std::size_t>(got);
      } else if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        return disconnected();
      }
    }
    // A caller's buffer shorter than 64 bytes gets only its own size; the rest of the report is
    // dropped when held_ is reset.
    const std::size_t count = std::min(buffer.size(), REPORT_LEN);
    std::copy_n(pending_.begin(), count, buffer.begin());
    held_ = 0;
    return count;
  }

 private:
  static Failure disconnected() {
    return Failure{
        library_error_text("hid_read_timeout: unexpected poll error (device disconnected)")};
  }

  int fd_;
  std::array<std::uint8_t, REPORT_LEN> pending_{};
  std::size_t held_ = 0;
};

class SocketContext final : public HidContext {
 public:
  SocketContext(std::vector<EnumeratedDevice> devices, std::string socket_path)
      : HidContext(std::move(devices)), socket_path_(std::move(socket_path)) {}

  // Only the simulated pedal's own socket is a device; no other path is connected to.
  Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) override {
    if (path != socket_path_)
      return os_failure(fmt::format("Failed to open a device with path '{}'", path), ENOENT);
    return open_socket();
  }

  Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                          std::uint16_t product_id) override {
    if (vendor_id != SIMULATED_VENDOR_ID || product_id != SIMULATED_PRODUCT_ID)
      return Failure{
          library_error_text("No HID devices with requested VID/PID found in the system.")};
    return open_socket();
  }

 private:
  Result<std::unique_ptr<HidDevice>> open_socket() {
    auto fd = connect_to(socket_path_);
    if (!fd) return fd.failure();
    return std::unique_ptr<HidDevice>(std::make_unique<SocketDevice>(*fd));
  }

  std::string socket_path_;
};

}  // namespace

SocketTransport::SocketTransport(std::filesystem::path directory)
    : socket_path_((directory / "hid.sock").string()) {}

Result<std::unique_ptr<HidContext>> SocketTransport::create_context() {
  std::vector<EnumeratedDevice> devices;
  // The probe connection is closed at once: the device is listed only if the socket accepted at
  // this moment, and opening it later makes a new connection.
  if (auto probe = connect_to(socket_path_)) {
    ::close(*probe);
    devices.push_back(EnumeratedDevice{SIMULATED_VENDOR_ID, SIMULATED_PRODUCT_ID,
                                       std::wstring(L"VESPARO"), std::wstring(L"Tornwick"),
                                       std::nullopt, socket_path_});
  }
  return std::unique_ptr<HidContext>(
      std::make_unique<SocketContext>(std::move(devices), socket_path_));
}

}  // namespace vesparo
