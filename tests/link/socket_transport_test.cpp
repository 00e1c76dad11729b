// The socket transport against a bare listening socket, for what the simulator cannot
// arrange on purpose.

#include "lib/link/socket_transport.hpp"
#include "protocol/report.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace vesparo {
namespace {

namespace fs = std::filesystem;

class NeverRaised final : public ReadWake {
 public:
  int descriptor() const override { return -1; }
  bool raised() const override { return false; }
};

class BarePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::make_temporary_folder("vesparo-socket");
    ASSERT_FALSE(dir.empty());
    transport = std::make_unique<SocketTransport>(dir);
    listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, transport->socket_path().c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
  }
  void TearDown() override {
    if (listener >= 0) ::close(listener);
    fs::remove_all(dir);
  }

  fs::path dir;
  std::unique_ptr<SocketTransport> transport;
  int listener = -1;
};

// A peer that leaves with our report unread resets the connection instead of closing it
// cleanly; both are the pedal being unplugged.
TEST_F(BarePeer, AResetConnectionReadsAsAnUnpluggedDevice) {
  constexpr auto unplugged =
      "hidapi error: hid_read_timeout: unexpected poll error (device disconnected)";
  for (const bool leave_report_unread : {false, true}) {
    SCOPED_TRACE(leave_report_unread ? "reset" : "closed");
    auto context = transport->create_context();
    ASSERT_TRUE(context.ok());
    auto device = (*context)->open_path(transport->socket_path());
    ASSERT_TRUE(device.ok()) << device.error();
    // The listing's probe connects first and leaves at once.
    ::close(::accept(listener, nullptr, nullptr));
    int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    if (leave_report_unread) {
      std::array<std::uint8_t, REPORT_LEN + 1> report{};
      ASSERT_TRUE((*device)->write(report).ok());
    }
    ::close(peer);
    std::array<std::uint8_t, REPORT_LEN> buffer{};
    auto read = (*device)->read(buffer, std::chrono::seconds(5), NeverRaised{});
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), unplugged);
  }
}

}  // namespace
}  // namespace vesparo
