// The link against the simulated pedal, through the socket transport.

#include "fake_transport.hpp"
#include "lib/link/connection.hpp"
#include "lib/link/device_list.hpp"
#include "lib/link/exchange.hpp"
#include "lib/link/socket_transport.hpp"
#include "link_fixture.hpp"
#include "pedalsim/simulator.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace vesparo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Request TYPEs sent to the simulator. Their replies come back with TYPE | 0x80, for example 0x81
// for ECHO.
constexpr std::uint8_t ECHO_TYPE = 0x01;
constexpr std::uint8_t STATUS_READ_TYPE = 0x1B;
constexpr std::uint8_t STREAM_SUBSCRIBE_TYPE = 0x30;

class SimulatedPedal : public ::testing::Test {
 protected:
  // The simulator listens in a fresh temporary directory, and SocketTransport finds its socket
  // there.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesparo-link-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    auto started = pedalsim::Simulator::start(dir);
    ASSERT_TRUE(started.ok()) << started.error();
    pedal = std::move(*started);
    transport = std::make_shared<SocketTransport>(dir);
  }
  // Disconnect runs before the simulator is destroyed, so the I/O loop has ended before its socket
  // goes away.
  void TearDown() override {
    (void)disconnect(state);
    pedal.reset();
    fs::remove_all(dir);
  }

  void connect_listed() {
    auto listed = list_hid_devices(*transport);
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    auto connected = connect(app, state, listed->front().path, transport);
    ASSERT_TRUE(connected.ok()) << connected.error();
  }

  // The pedal sends unasked messages only to clients it has accepted: a round trip first.
  void connect_accepted() {
    connect_listed();
    auto answered = echo(1);
    ASSERT_TRUE(answered.ok()) << answered.error();
  }

  // The payload bytes are 1, 2, 3 and so on, cut to eight bits, so a longer echo still has known
  // contents.
  Result<HidMessage> echo(std::size_t length, std::chrono::milliseconds timeout = 2s) {
    std::vector<std::uint8_t> payload(length);
    for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(i + 1);
    return hid_exchange(state, ECHO_TYPE, payload, timeout);
  }

  fs::path dir;
  std::unique_ptr<pedalsim::Simulator> pedal;
  std::shared_ptr<SocketTransport> transport;
  testing::RecordingSink sink;
  AppHandle app = testing::app_for(sink);
  LinkState state;
};

TEST_F(SimulatedPedal, IsListedWhileItsSocketAcceptsAndAnswersRequests) {
  auto listed = list_hid_devices(*transport);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  // The path in the listing is the socket file inside the temporary directory.
  EXPECT_EQ(
      nlohmann::ordered_json(listed->front()).dump(),
      R"~({"vendor_id":1155,"product_id":22315,"product":"VESPARO","manufacturer":"Tornwick","serial_number":null,"path":")~" +
          (dir / "hid.sock").string() + R"~("})~");

  connect_listed();
  // 290 bytes are exactly five 58-byte chunks. The last byte is 290 cut to eight bits, which is
  // 34.
  auto reply = echo(290);  // five reports each way
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->type, 0x81);
  ASSERT_EQ(reply->payload.size(), 290u);
  EXPECT_EQ(reply->payload[289], 290 & 0xFF);
  EXPECT_TRUE(sink.events().empty());
}

TEST_F(SimulatedPedal, ConnectsWithoutAPathByIdAndRefusesOtherPaths) {
  ASSERT_TRUE(connect(app, state, std::nullopt, transport).ok());
  ASSERT_TRUE(echo(1).ok());
  ASSERT_TRUE(disconnect(state).ok());
  // Refusing a path that is not the simulator's socket shows up as a failed open.
  EXPECT_EQ(connect(app, state, std::string("/dev/hidraw0"), transport).error(),
            "failed to open device: hidapi error: Failed to open a device with path "
            "'/dev/hidraw0': No such file or directory");
}

TEST_F(SimulatedPedal, NotificationsAndStreamsArriveAsEventsWithTheirRecords) {
  connect_accepted();
  ASSERT_TRUE(pedal->turn_knob(20, 77));
  EXPECT_TRUE(sink.wait_for(R"~(hid://notify-param [{"id":20,"value":77}])~"));
  ASSERT_TRUE(pedal->select_preset(5, 1));
  EXPECT_TRUE(sink.wait_for(R"~(hid://preset-change {"slot":5,"cause":1})~"));
  ASSERT_TRUE(pedal->switch_bank(2));
  const auto assigns = pedal->state().assigns;
  EXPECT_TRUE(sink.wait_for(
      "hid://bank-assign " +
      nlohmann::ordered_json(BankAssign{2, {assigns.begin(), assigns.end()}}).dump()));

  // check_reply_status reads the reply payload. A missing reply would dereference a failed Result,
  // so both subscriptions are expected to be answered.
  ASSERT_TRUE(check_reply_status(
                  hid_exchange(state, STREAM_SUBSCRIBE_TYPE, std::vector<std::uint8_t>{2, 1, 0}, 2s)
                      ->payload)
                  .ok());
  ASSERT_TRUE(check_reply_status(
                  hid_exchange(state, STREAM_SUBSCRIBE_TYPE, std::vector<std::uint8_t>{0, 1, 0}, 2s)
                      ->payload)
                  .ok());
  EXPECT_NE(sink.wait_for_prefix(R"~(hid://telem-frame {"lfo1":)~"), "");
  EXPECT_NE(sink.wait_for_prefix(R"~(hid://viz-frame {"viz_type":)~"), "");
}

// The simulator's stream controls that the page's end-to-end tests and the
// event-road benchmark stand on.
TEST_F(SimulatedPedal, AStalledStreamSendsNothingUntilSubscribedAgainAndStampsCarrySendTimes) {
  connect_accepted();
  // The subscribe call is repeated after the stall because resubscribing is what restarts the
  // stream.
  const auto subscribe_telemetry = [&] {
    auto answer =
        hid_exchange(state, STREAM_SUBSCRIBE_TYPE, std::vector<std::uint8_t>{2, 1, 0}, 2s);
    return answer.ok() && check_reply_status(answer->payload).ok();
  };
  ASSERT_TRUE(subscribe_telemetry());
  ASSERT_NE(sink.wait_for_prefix("hid://telem-frame "), "");

  EXPECT_EQ(pedal->control("stall telemetry"), "ok");
  const std::string stalled = pedal->control("streams");
  // A stalled stream's counter stays the same across the 150ms sleep, so it sent no frames during
  // that time.
  EXPECT_TRUE(stalled.starts_with("ok viz off 0 telemetry stalled ")) << stalled;
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(pedal->control("streams"), stalled);

  EXPECT_EQ(pedal->control("stamp on"), "ok");
  ASSERT_TRUE(subscribe_telemetry());
  EXPECT_TRUE(pedal->control("streams").starts_with("ok viz off 0 telemetry on "))
      << pedal->control("streams");
  // The search starts from the current event count, so frames sent before stamping was on are
  // skipped.
  const std::size_t from = sink.events().size();
  const std::string event = sink.wait_for_prefix("hid://telem-frame ", from);
  ASSERT_NE(event, "");
  const auto frame = nlohmann::ordered_json::parse(event.substr(event.find(' ') + 1));
  std::uint64_t stamp = 0;
  int shift = 0;
  // The six telemetry fields, each cut to eight bits (-1 becomes 255), are put together low byte
  // first into a 48-bit microsecond count.
  for (const char* member : {"lfo1", "lfo2", "adsr", "env", "lfo1_phase", "lfo2_phase"}) {
    stamp |= std::uint64_t{static_cast<std::uint8_t>(frame[member].get<int>())} << shift;
    shift += 8;
  }
  // The current time is cut to the same 48 bits. The stamp must not be later than now and must be
  // less than five seconds older.
  const auto now =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count()) &
      ((std::uint64_t{1} << 48) - 1);
  EXPECT_LE(stamp, now);
  EXPECT_LT(now - stamp, 5'000'000u);

  EXPECT_EQ(pedal->control("stall sideways"), "error: usage: stall viz|telemetry|all");
}

TEST_F(SimulatedPedal, EveryMalformedReportEndsInItsTextAndTheLoopGoesOn) {
  connect_accepted();
  const std::pair<const char*, std::string> cases[] = {
      {"zero-chunk-count", R"~(hid://error "bad frame: CHUNK_CNT is 0")~"},
      {"chunk-index-out-of-range",
       R"~(hid://error "bad frame: CHUNK_IDX 3 out of range (CHUNK_CNT 3)")~"},
      {"missing-first-chunk",
       R"~(hid://error "reassembly: chunk 1 of TYPE 0x91 SEQ 4 arrived without chunk 0")~"},
      {"unexpected-chunk",
       R"~(hid://error "reassembly: TYPE 0x91 SEQ 5: expected chunk 2, got 0")~"},
      {"chunk-count-changed",
       R"~(hid://error "reassembly: TYPE 0x91 SEQ 6: CHUNK_CNT changed 5 -> 6")~"},
      {"unmatched-reply", R"~(hid://error "unmatched response TYPE=0x91 SEQ=)~"},
      {"unknown-type", "hid://unknown 209"},
      {"short-notify-param", R"~(hid://error "malformed NOTIFY_PARAM payload")~"},
      {"short-viz", R"~(hid://error "malformed viz STREAM_DATA payload")~"},
  };
  // Each case searches only events added after its own trigger, so a match left over from an
  // earlier case cannot count.
  for (const auto& [kind, event] : cases) {
    SCOPED_TRACE(kind);
    const std::size_t before = sink.events().size();
    EXPECT_EQ(pedal->control(std::string("malformed ") + kind), "ok");
    EXPECT_NE(sink.wait_for_prefix(event, before), "");
  }
  // The truncated viz case only needs the link to keep working afterwards, so an echo stands in
  // for an expected event.
  EXPECT_EQ(pedal->control("malformed truncated-viz"), "ok");
  auto reply = echo(100);
  EXPECT_TRUE(reply.ok()) << reply.error();
}

TEST_F(SimulatedPedal, RequestFaultsEndInTheirTextsAndTheLinkGoesOn) {
  connect_listed();
  EXPECT_EQ(pedal->control("silent STATUS_READ"), "ok");
  // Each exchange takes the next SEQ, so the silent request is SEQ 0 and the echo below is SEQ 2.
  EXPECT_EQ(hid_exchange(state, STATUS_READ_TYPE, {}, 500ms).error(),
            "no response to request 0x1B (SEQ 0) within 500ms");

  EXPECT_EQ(pedal->control("status STATUS_READ 3"), "ok");
  auto busy = hid_exchange(state, STATUS_READ_TYPE, {}, 2s);
  ASSERT_TRUE(busy.ok()) << busy.error();
  // The request got a reply, so the Busy status comes out of check_reply_status and not the
  // exchange.
  EXPECT_EQ(check_reply_status(busy->payload).error(), "device returned Busy");

  EXPECT_EQ(pedal->control("drop ECHO 2"), "ok");
  EXPECT_EQ(echo(290, 500ms).error(), "no response to request 0x01 (SEQ 2) within 500ms");

  // After clear, the same calls that failed before succeed.
  EXPECT_EQ(pedal->control("clear"), "ok");
  EXPECT_TRUE(echo(290).ok());
  EXPECT_TRUE(check_reply_status(hid_exchange(state, STATUS_READ_TYPE, {}, 2s)->payload).ok());
}

TEST_F(SimulatedPedal, UnpluggingEndsTheLoopAndAFreshConnectWorksAfterDisconnect) {
  connect_listed();
  // Unplugging makes the loop's read fail the same way a fake read failure does. The connection
  // stays until disconnect.
  pedal->unplug();
  ASSERT_TRUE(sink.wait_for("hid://disconnected null"));
  EXPECT_EQ(
      sink.events(),
      (std::vector<std::string>{
          R"~(hid://error "read failed: hidapi error: hid_read_timeout: unexpected poll error (device disconnected)")~",
          "hid://disconnected null"}));
  EXPECT_EQ(echo(1).error(), "I/O thread is gone");
  EXPECT_EQ(connect(app, state, std::nullopt, transport).error(), "already connected");
  // While unplugged the pedal is not listed, and it appears again after plug.
  EXPECT_TRUE(list_hid_devices(*transport)->empty());

  EXPECT_TRUE(disconnect(state).ok());
  pedal->plug();
  connect_listed();
  auto reply = echo(3);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->seq, 0);
}

TEST_F(SimulatedPedal, AHundredConnectsAndDisconnectsWithRequestsInFlight) {
  std::atomic<bool> done{false};
  std::vector<std::thread> requesters;
  for (int i = 0; i < 2; ++i) {
    // The requesters keep the exchange path busy throughout connect and disconnect. Each error
    // text below belongs to one stage of that cycle, and the 1ms sleep keeps a failing loop from
    // spinning.
    requesters.emplace_back([&] {
      while (!done.load()) {
        auto reply = echo(120, 500ms);
        if (reply.ok()) continue;
        EXPECT_TRUE(reply.error() == "not connected" || reply.error() == "I/O thread is gone" ||
                    reply.error().starts_with("no response to request 0x01"))
            << reply.error();
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  for (int round = 0; round < 100; ++round) {
    auto connected = connect(app, state, transport->socket_path(), transport);
    ASSERT_TRUE(connected.ok()) << connected.error();
    auto reply = echo(10);
    EXPECT_TRUE(reply.ok()) << reply.error();
    ASSERT_TRUE(disconnect(state).ok());
  }
  done = true;
  for (auto& requester : requesters) requester.join();
  const auto events = sink.events();
  // Each round's disconnect must produce exactly one disconnected event, whatever requests were in
  // flight at the time.
  EXPECT_EQ(std::count(events.begin(), events.end(), "hid://disconnected null"), 100);
}

// A wake raised while the socket read waits ends the wait: queued reports need not sit out
// the read's time-out.
class RaisedLater final : public ReadWake {
 public:
  // A report channel gives a descriptor that becomes readable when a report is sent.
  RaisedLater() : channel_(make_report_channel()) {}
  int descriptor() const override { return channel_.second.descriptor(); }
  bool raised() const override { return channel_.second.raised(); }
  // Queueing an empty report makes the descriptor readable, which wakes any read that is waiting
  // on it.
  void raise() { channel_.first.send(OutgoingReport{}); }

 private:
  std::pair<ReportSender, ReportReceiver> channel_;
};

TEST_F(SimulatedPedal, AQueuedReportEndsTheSocketReadsWait) {
  auto context = transport->create_context();
  ASSERT_TRUE(context.ok());
  auto device = (*context)->open_path(transport->socket_path());
  ASSERT_TRUE(device.ok()) << device.error();
  RaisedLater wake;
  std::array<std::uint8_t, REPORT_LEN> buffer{};
  // The one-hour read time-out means the read can only finish early because of the wake.
  auto reading = std::async(std::launch::async,
                            [&] { return (*device)->read(buffer, std::chrono::hours(1), wake); });
  std::this_thread::sleep_for(10ms);
  wake.raise();
  ASSERT_EQ(reading.wait_for(testing::WAIT_GUARD), std::future_status::ready);
  auto count = reading.get();
  ASSERT_TRUE(count.ok());
  // A read that was woken returns zero bytes and not an error.
  EXPECT_EQ(*count, 0u);
}

}  // namespace
}  // namespace vesparo
