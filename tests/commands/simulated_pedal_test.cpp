// The product's table end to end: the real link and device bodies against the
// simulated pedal, reached the way the page reaches them.

#include "pedal_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace vesparo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Answer;
using testing::CommandFixture;

class SimulatedPedal : public testing::WithSimulatedPedal {
 protected:
  // The folder prefix only names the temporary folder that start_pedal creates and points
  // VESPARO_SIMULATOR at.
  void SetUp() override { start_pedal("vesparo-dispatch"); }

  // Calls a command of the product and waits for its answer.
  Answer call(const std::string& name, const std::string& arguments = "{}") {
    // The new answer is expected at index before. If none arrives, a failed Answer is returned so
    // that checks fail instead of reading past the end.
    const std::size_t before = fixture_->answers.answers().size();
    EXPECT_TRUE(dispatch_command(
        Invocation{name, JsonText{arguments}, fixture_->answers.responder()}, fixture_->context));
    if (!fixture_->answers.wait_for(before + 1)) return Answer{false, "\"no answer\"", {}};
    return fixture_->answers.answers().at(before);
  }

  // Polls every 5 ms, 2000 times, so about ten seconds at most. Any event with this name counts,
  // including one that arrived before the call.
  bool wait_for_event(const std::string& name) {
    for (int i = 0; i < 2000; ++i) {
      for (const auto& event : fixture_->events.events()) {
        if (event.first == name) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

TEST_F(SimulatedPedal, ConnectsReadsAndDisconnectsThroughTheTable) {
  Answer listed = call("list_hid_devices");
  ASSERT_TRUE(listed.ok) << listed.json_text;
  auto devices = nlohmann::json::parse(listed.json_text);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["vendor_id"], 0x0483);
  // The only device listed is the socket inside the simulator's folder.
  EXPECT_EQ(devices[0]["path"], (dir_ / "hid.sock").string());

  // A null path and no arguments both connect, and a second connect is refused.
  EXPECT_EQ(call("connect", R"({"path":null})").brief(), "ok:null");
  EXPECT_EQ(call("connect").brief(), R"(err:"already connected")");

  Answer info = call("device_info");
  ASSERT_TRUE(info.ok) << info.json_text;
  // rfind with position 0 equal to 0 is a prefix check.
  EXPECT_EQ(info.json_text.rfind(R"({"protocol_version":)", 0), 0u) << info.json_text;

  Answer preset = call("preset_read", R"({"slot":3})");
  ASSERT_TRUE(preset.ok) << preset.json_text;
  auto read = nlohmann::json::parse(preset.json_text);
  EXPECT_EQ(read["slot"], 3);
  EXPECT_EQ(read["vps"].size(), 256u);

  // A slot that does not decode never reaches the pedal.
  const std::size_t requests = simulator_->requests().size();
  // 256 does not fit in u8, so decoding fails. The request count taken before and after shows the
  // pedal never saw the call.
  EXPECT_EQ(call("preset_read", R"({"slot":256})").brief(),
            R"(err:"invalid args `slot` for command `preset_read`: invalid value: integer )"
            R"(`256`, expected u8")");
  EXPECT_EQ(simulator_->requests().size(), requests);

  EXPECT_EQ(call("disconnect").brief(), "ok:null");
  EXPECT_TRUE(wait_for_event("hid://disconnected"));
  EXPECT_EQ(call("device_info").brief(), R"(err:"not connected")");
}

// screen_capture is dispatched without waiting, then status_read is answered while the capture is
// still pending. wait_for(before + 2) then waits for both answers.
TEST_F(SimulatedPedal, ScreenCaptureIsAnsweredFromAWorkerWhileShortCommandsGoOn) {
  ASSERT_EQ(call("connect").brief(), "ok:null");
  const std::size_t before = fixture_->answers.answers().size();
  ASSERT_TRUE(
      dispatch_command(Invocation{"screen_capture", JsonText{"{}"}, fixture_->answers.responder()},
                       fixture_->context));
  Answer status = call("status_read");
  EXPECT_TRUE(status.ok) << status.json_text;
  ASSERT_TRUE(fixture_->answers.wait_for(before + 2));

  bool captured = false;
  for (const auto& answer : fixture_->answers.answers()) {
    // The capture is the answer that is a JSON array; it holds 32768 elements and was sent from a
    // thread other than the test's.
    if (answer.ok && answer.json_text.front() == '[') {
      captured = true;
      EXPECT_EQ(nlohmann::json::parse(answer.json_text).size(), 32768u);
      EXPECT_NE(answer.thread, std::this_thread::get_id());
    }
  }
  EXPECT_TRUE(captured);
}

TEST_F(SimulatedPedal, StreamFramesArriveAsEvents) {
  ASSERT_EQ(call("connect").brief(), "ok:null");
  EXPECT_EQ(call("stream_subscribe", R"({"streamId":0,"enable":true,"rateDiv":1})").brief(),
            "ok:null");
  EXPECT_TRUE(wait_for_event("hid://viz-frame"));
  // The param id 256 is accepted here, and setting it brings a notify-param event.
  EXPECT_EQ(call("param_set", R"({"params":[[256,1]]})").brief(), "ok:null");
  EXPECT_TRUE(wait_for_event("hid://notify-param"));
}

TEST_F(SimulatedPedal, DriveStatusIsNullUntilThePedalShowsItsDrive) {
  EXPECT_EQ(call("msc_status").brief(), "ok:null");
  ASSERT_EQ(call("connect").brief(), "ok:null");
  EXPECT_EQ(call("mode_switch_to_storage").brief(), "ok:null");
  ASSERT_TRUE(simulator_->in_storage_mode());
  // The mount is JSON-encoded with dump so that any escaping in the folder path matches the
  // answer.
  EXPECT_EQ(call("msc_status").brief(), R"(ok:{"bsd":"/dev/sdb1","mount":)" +
                                            nlohmann::json((dir_ / "drive").string()).dump() + "}");
}

}  // namespace
}  // namespace vesparo
