#pragma once
// A simulated pedal on a temporary folder, connected through the real link the way
// the program connects to it (VESPARO_SIMULATOR and the socket transport).

#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/link/connection.hpp"
#include "lib/link/link_state.hpp"
#include "pedalsim/simulator.hpp"
#include "support/event_sinks.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesparo::testing {

class ConnectedPedal : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_temporary_folder("vesparo-device");
    ASSERT_FALSE(folder_.empty());
    auto started = pedalsim::Simulator::start(folder_ / "pedal");
    ASSERT_TRUE(started) << started.error();
    pedal = std::move(started).value();
    ::setenv("VESPARO_SIMULATOR", pedal->dir().c_str(), 1);
    auto connected = connect(app_, state, std::nullopt);
    ASSERT_TRUE(connected) << connected.error();
  }

  void TearDown() override {
    [[maybe_unused]] auto done = disconnect(state);
    pedal.reset();
    ::unsetenv("VESPARO_SIMULATOR");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The one request the pedal received since the last call; fails the test otherwise.
  pedalsim::ReceivedRequest only_request() {
    auto received = pedal->requests();
    pedal->clear_requests();
    EXPECT_EQ(received.size(), 1u);
    return received.empty() ? pedalsim::ReceivedRequest{} : received.back();
  }

  std::uint8_t last_seq() {
    auto received = pedal->requests();
    return received.empty() ? 0 : received.back().seq;
  }

  void reply_with(std::uint8_t type, std::vector<std::uint8_t> payload) {
    pedal->set_fault(
        type, pedalsim::ReplyFault{pedalsim::ReplyFault::Kind::replace, 0, std::move(payload)});
  }

  LinkState state;
  std::unique_ptr<pedalsim::Simulator> pedal;

 private:
  std::filesystem::path folder_;
  DiscardingSink sink_;
  AppHandle app_{[this]() -> Result<std::filesystem::path> { return folder_; }, sink_};
};

// The request payload as sent: `prefix`, then zero fill up to whole 58-byte chunks.
inline std::vector<std::uint8_t> padded(std::vector<std::uint8_t> prefix) {
  const std::size_t chunks = prefix.empty() ? 1 : (prefix.size() + 57) / 58;
  prefix.resize(chunks * 58, 0);
  return prefix;
}

}  // namespace vesparo::testing
