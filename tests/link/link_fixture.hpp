/*
 * Test support for a link that is connected over the fake transport. SetUp attaches one fake pedal
 * at PEDAL_PATH, connect_pedal opens it through connect(), and TearDown disconnects whether or not
 * the test left a connection.
 */
#pragma once
// A connected link over the fake transport, with its events recorded.

#include "fake_transport.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/link/connection.hpp"
#include "lib/link/exchange.hpp"

#include <gtest/gtest.h>

namespace vesparo::testing {

inline constexpr const char* PEDAL_PATH = "/dev/hidraw7";

// The AppHandle's data-directory callback always fails, and events go to the given sink.
inline AppHandle app_for(EventSink& sink) {
  return AppHandle([]() -> Result<std::filesystem::path> { return fail("no data dir here"); },
                   sink);
}

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override { wire = transport->attach(0x0483, 0x572B, PEDAL_PATH); }
  // The result is discarded because many tests have already disconnected, or were never connected.
  void TearDown() override { (void)disconnect(state); }

  void connect_pedal() {
    auto connected = connect(app, state, std::string(PEDAL_PATH), transport);
    ASSERT_TRUE(connected.ok()) << connected.error();
  }

  RecordingSink sink;
  AppHandle app = app_for(sink);
  LinkState state;
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  std::shared_ptr<FakeWire> wire;
};

// Answers every request with its TYPE | 0x80, its SEQ and `payload`.
inline void answer_every_request(FakeWire& wire, std::vector<std::uint8_t> payload) {
  wire.on_request([payload](const HidMessage& request, FakeWire& device) {
    // The reply has the same SEQ and a TYPE with the high bit set, which is what makes it match
    // the waiting request.
    device.push_message(static_cast<std::uint8_t>(request.type | 0x80), request.seq, payload);
  });
}

}  // namespace vesparo::testing
