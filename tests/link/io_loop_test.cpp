/*
 * Checks the HID I/O loop: how it turns incoming reports into sink events, pairs replies with
 * waiting requests, and shuts down. LinkFixture tests go through connect, hid_exchange and
 * disconnect against a FakeWire, and each case is checked by the events recorded in the sink.
 * IoLoopPasses runs hid_io_loop directly on its own thread with a hand-made report channel and
 * stop flag, so the order of writes and reads in a single pass can be seen through
 * wire->operations(). WindowQueueSink checks that emitting never blocks the loop while another
 * thread is inside an exchange.
 */
#include "lib/link/io_loop.hpp"
#include "lib/link/pedal_messages.hpp"
#include "link_fixture.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vesparo {
namespace {

using namespace std::chrono_literals;
using testing::FakeWire;
using testing::LinkFixture;

// Builds one raw report with no report-id byte: TYPE, SEQ, then CHUNK_IDX and CHUNK_CNT as
// low/high byte pairs, then data zero-padded or cut to CHUNK_DATA_LEN. For example, idx 0x0102
// gives bytes 0x02, 0x01.
std::vector<std::uint8_t> report_bytes(std::uint8_t type, std::uint8_t seq, std::uint16_t idx,
                                       std::uint16_t cnt, std::vector<std::uint8_t> data = {}) {
  std::vector<std::uint8_t> bytes{type,
                                  seq,
                                  static_cast<std::uint8_t>(idx & 0xFF),
                                  static_cast<std::uint8_t>(idx >> 8),
                                  static_cast<std::uint8_t>(cnt & 0xFF),
                                  static_cast<std::uint8_t>(cnt >> 8)};
  data.resize(CHUNK_DATA_LEN, 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Expected JSON for param_list_payload(count), so the two must stay in step: entry i has id 300+i
// and value i.
std::string param_list_json(int count) {
  std::string json = "[";
  for (int i = 0; i < count; ++i)
    json += fmt::format("{}{{\"id\":{},\"value\":{}}}", i ? "," : "", 300 + i, i);
  return json + "]";
}

// One count byte, then three bytes per entry: id low, id high, value. With 19 entries that is 1 +
// 57 = 58 bytes, which is one report's data.
std::vector<std::uint8_t> param_list_payload(int count) {
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(count)};
  for (int i = 0; i < count; ++i) {
    const int id = 300 + i;
    payload.insert(payload.end(),
                   {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8),
                    static_cast<std::uint8_t>(i)});
  }
  return payload;
}

// The expected fields are in viz_json. Bytes 2–3 are read high byte first (0xF8,0x00 gives 63488).
// Samples start at byte 6 and are signed (0x80 gives -128), so 134 bytes carry 128 samples.
std::vector<std::uint8_t> viz_payload(std::size_t length) {
  std::vector<std::uint8_t> payload(length, 0);
  payload[0] = 3;
  payload[1] = 200;
  payload[2] = 0xF8;
  payload[3] = 0x00;
  payload[4] = 17;
  payload[5] = 0x81;
  payload[6] = 0x7F;
  payload[7] = 0x80;
  payload[8] = 0xFF;
  return payload;
}

std::string viz_json() {
  std::string samples = "127,-128,-1";
  for (int i = 3; i < 128; ++i) samples += ",0";
  return R"~(hid://viz-frame {"viz_type":3,"engage_level":200,"color":63488,"rms":17,"state":129,"samples":[)~" +
         samples + "]}";
}

// A named scenario: feed pushes bytes onto the wire, and events lists what the sink should hold
// before the closing disconnected event.
struct EventCase {
  const char* name;
  std::function<void(FakeWire&)> feed;
  std::vector<std::string> events;
};

class IoLoopEvents : public LinkFixture {};

TEST_F(IoLoopEvents, EveryMessageAndFaultBecomesItsEventAndTheLoopGoesOn) {
  const EventCase cases[] = {
      {"notify-param, empty list",
       [](FakeWire& w) { w.push_message(0xC0, 0, {0}); },
       {"hid://notify-param []"}},
      {"notify-param, one entry",
       [](FakeWire& w) {
         // Count 1, id bytes 0x00,0x01 (256, low byte first), value 0x2A (42).
         w.push_message(0xC0, 0, {1, 0x00, 0x01, 0x2A});
       },
       {R"~(hid://notify-param [{"id":256,"value":42}])~"}},
      {"notify-param, 19 entries fill one report",
       [](FakeWire& w) { w.push_message(0xC0, 0, param_list_payload(19)); },
       {"hid://notify-param " + param_list_json(19)}},
      {"notify-param, count 20 in one report",
       [](FakeWire& w) {
         // The count claims 20 entries, which needs 61 bytes, but only 58 follow in a single
         // report, so the message is rejected.
         auto payload = param_list_payload(19);
         payload[0] = 20;
         w.push_message(0xC0, 0, payload);
       },
       {R"~(hid://error "malformed NOTIFY_PARAM payload")~"}},
      {"preset change",
       [](FakeWire& w) {
         w.push_message(0xC1, 9, {5, 2});
       },
       {R"~(hid://preset-change {"slot":5,"cause":2})~"}},
      {"bank assign ignores bytes after the table",
       [](FakeWire& w) {
         // The two trailing 99 bytes go beyond the bank byte and nine assigns and do not show up
         // in the event.
         w.push_message(0xC2, 0, {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 99, 99});
       },
       {R"~(hid://bank-assign {"current_bank":1,"assigns":[10,11,12,13,14,15,16,17,18]})~"}},
      {"viz frame of one and of two reports",
       [](FakeWire& w) {
         // Even padded to whole reports, 58 and 116 bytes are shorter than the 134 a frame needs,
         // so each one fails.
         w.push_message(0xD0, 0, viz_payload(58));
         w.push_message(0xD0, 0, viz_payload(116));
       },
       {R"~(hid://error "malformed viz STREAM_DATA payload")~",
        R"~(hid://error "malformed viz STREAM_DATA payload")~"}},
      {"viz frame of three reports",
       [](FakeWire& w) { w.push_message(0xD0, 0, viz_payload(134)); },
       {viz_json()}},
      {"telemetry",
       [](FakeWire& w) {
         // lfo1, lfo2 and env are read as signed and adsr and both phases as unsigned, so 0x80
         // gives -128 for lfo1 and 128 for adsr.
         w.push_message(0xD2, 0, {0x80, 0x7F, 0x80, 0xFF, 0x80, 3});
       },
       {R"~(hid://telem-frame {"lfo1":-128,"lfo2":127,"adsr":128,"env":-1,"lfo1_phase":128,"lfo2_phase":3})~"}},
      {"unknown types",
       [](FakeWire& w) {
         // Unknown TYPEs come out in decimal, in arrival order: 0x80 is 128 and 0xD1 is 209.
         w.push_message(0x80, 0, {});
         w.push_message(0xD1, 0, {});
         w.push_message(0x12, 0, {});
         w.push_message(0xC3, 0, {});
       },
       {"hid://unknown 128", "hid://unknown 209", "hid://unknown 18", "hid://unknown 195"}},
      {"reply nobody waits for",
       [](FakeWire& w) { w.push_message(0xBF, 7, {0}); },
       {R"~(hid://error "unmatched response TYPE=0xBF SEQ=7")~"}},
      {"read of no bytes", [](FakeWire& w) { w.push_read({}); }, {}},
      {"bad frames",
       [](FakeWire& w) {
         // The two short reads fail on length. The last two fail on header checks before any
         // reassembly.
         w.push_read(std::vector<std::uint8_t>(63, 0));
         w.push_read(std::vector<std::uint8_t>(1, 0xC0));
         w.push_read(report_bytes(0x91, 0, 2, 0));
         w.push_read(report_bytes(0x91, 0, 3, 3));
       },
       {R"~(hid://error "bad frame: expected 64-byte report, got 63")~",
        R"~(hid://error "bad frame: expected 64-byte report, got 1")~",
        R"~(hid://error "bad frame: CHUNK_CNT is 0")~",
        R"~(hid://error "bad frame: CHUNK_IDX 3 out of range (CHUNK_CNT 3)")~"}},
      {"reassembly faults",
       [](FakeWire& w) {
         // Five reads give only three errors. The first chunk 0 of SEQ 1 and of SEQ 2 starts a
         // reassembly without producing an event.
         w.push_read(report_bytes(0x91, 4, 1, 3));
         w.push_read(report_bytes(0xD0, 1, 0, 5));
         w.push_read(report_bytes(0xD0, 1, 1, 6));
         w.push_read(report_bytes(0xD0, 2, 0, 3));
         w.push_read(report_bytes(0xD0, 2, 0, 3));
       },
       {R"~(hid://error "reassembly: chunk 1 of TYPE 0x91 SEQ 4 arrived without chunk 0")~",
        R"~(hid://error "reassembly: TYPE 0xD0 SEQ 1: CHUNK_CNT changed 5 -> 6")~",
        R"~(hid://error "reassembly: TYPE 0xD0 SEQ 2: expected chunk 1, got 0")~"}},
      {"a fault, then a good message",
       [](FakeWire& w) {
         // A stray chunk 1 must not block the next well-formed message.
         w.push_read(report_bytes(0xD2, 0, 1, 2));
         w.push_message(0xC1, 0, {7, 0});
       },
       {R"~(hid://error "reassembly: chunk 1 of TYPE 0xD2 SEQ 0 arrived without chunk 0")~",
        R"~(hid://preset-change {"slot":7,"cause":0})~"}},
  };
  // Each case gets a fresh connection and an empty sink. Waiting for the wire to go idle before
  // disconnecting makes sure every fed report has been handled, so the closing disconnected event
  // is always last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.clear();
    connect_pedal();
    c.feed(*wire);
    ASSERT_TRUE(wire->wait_until_idle());
    ASSERT_TRUE(disconnect(state).ok());
    auto expected = c.events;
    expected.push_back("hid://disconnected null");
    EXPECT_EQ(sink.events(), expected);
  }
}

TEST_F(IoLoopEvents, ReplyOfAnotherTypeIsReportedAndLeftForItsRequesterToTimeOut) {
  connect_pedal();
  // 0x92 is not 0x11 | 0x80. The reply carries the right SEQ but does not match, so it is reported
  // and the request runs out its 500ms.
  wire->on_request([](const HidMessage& request, FakeWire& device) {
    device.push_message(0x92, request.seq, {0});
  });
  EXPECT_EQ(hid_exchange(state, 0x11, std::vector<std::uint8_t>{1}, 500ms).error(),
            "no response to request 0x11 (SEQ 0) within 500ms");
  EXPECT_EQ(sink.events(),
            std::vector<std::string>{R"~(hid://error "unmatched response TYPE=0x92 SEQ=0")~"});
}

TEST_F(IoLoopEvents, RequestsFromTwoThreadsAreOutstandingAtOnceAndRepliedOutOfOrder) {
  connect_pedal();
  // The pedal answers the first request only after the second has arrived, second first.
  std::vector<HidMessage> held;
  // held is touched only inside this callback. Once both requests are in, replies go out newest
  // first, so the first caller is answered last.
  wire->on_request([&held](const HidMessage& request, FakeWire& device) {
    held.push_back(request);
    if (held.size() < 2) return;
    for (auto it = held.rbegin(); it != held.rend(); ++it)
      device.push_message(static_cast<std::uint8_t>(it->type | 0x80), it->seq,
                          std::vector<std::uint8_t>(120, it->type));
  });
  // The two calls run on separate threads, so both requests are outstanding together and must get
  // different SEQs.
  auto window = std::async(std::launch::async, [&] {
    return hid_exchange(state, 0x11, std::vector<std::uint8_t>{1}, 5s);
  });
  auto worker = std::async(std::launch::async, [&] {
    return hid_exchange(state, 0x3F, std::vector<std::uint8_t>{}, 5s);
  });
  auto window_reply = window.get();
  auto worker_reply = worker.get();
  ASSERT_TRUE(window_reply.ok()) << window_reply.error();
  ASSERT_TRUE(worker_reply.ok()) << worker_reply.error();
  EXPECT_EQ(window_reply->type, 0x91);
  // 120 payload bytes take three 58-byte chunks (174 bytes), and the fill after the payload stays
  // in the reply.
  std::vector<std::uint8_t> expected(174, 0);  // three reports, zero fill included
  std::fill_n(expected.begin(), 120, 0x11);
  EXPECT_EQ(window_reply->payload, expected);
  EXPECT_EQ(worker_reply->type, 0xBF);
  EXPECT_NE(window_reply->seq, worker_reply->seq);
  EXPECT_TRUE(sink.events().empty());
}

TEST_F(IoLoopEvents, AFailedReadEndsTheLoopAndLeavesTheConnectionUntilDisconnect) {
  // A failed read emits an error and a disconnected event and closes the device. The LinkState
  // still holds the connection until disconnect is called.
  connect_pedal();
  wire->push_read_failure(
      "hidapi error: hid_read_timeout: unexpected poll error (device disconnected)");
  ASSERT_TRUE(sink.wait_for("hid://disconnected null"));
  EXPECT_EQ(
      sink.events(),
      (std::vector<std::string>{
          R"~(hid://error "read failed: hidapi error: hid_read_timeout: unexpected poll error (device disconnected)")~",
          "hid://disconnected null"}));
  EXPECT_TRUE(wire->closed());
  // A snapshot of the wire's traffic, used to show that the calls below reach no device.
  const std::string operations = wire->operations();

  EXPECT_EQ(hid_exchange(state, 0x11, std::vector<std::uint8_t>{1}, 500ms).error(),
            "I/O thread is gone");
  EXPECT_EQ(connect(app, state, std::string(testing::PEDAL_PATH), transport).error(),
            "already connected");
  EXPECT_EQ(wire->operations(), operations);  // nothing read or written after the end

  EXPECT_TRUE(disconnect(state).ok());
  // The earlier Connection has been removed by disconnect, so connect opens the wire again instead
  // of refusing.
  connect_pedal();  // opens afresh
  answer_every_request(*wire, {0});
  auto reply = hid_exchange(state, 0x11, std::vector<std::uint8_t>{1}, 5s);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->seq, 0);  // a new connection starts its SEQs again
}

TEST_F(IoLoopEvents, ARequestWaitingWhenThePedalGoesFailsAtOnceAndSoDoLaterOnes) {
  connect_pedal();
  std::promise<void> arrived;
  // set_value may be called only once. It works here because only one request reaches the wire
  // before the failure.
  wire->on_request([&arrived](const HidMessage&, FakeWire&) { arrived.set_value(); });
  // A time-out far longer than any test: only the loop's end can answer it.
  auto waiting = std::async(std::launch::async, [&] {
    return hid_exchange(state, 0x12, std::vector<std::uint8_t>{1}, 600s);
  });
  // The failure is pushed only after the request has been written, so the exchange is known to be
  // waiting on a reply.
  ASSERT_EQ(arrived.get_future().wait_for(20s), std::future_status::ready);
  wire->push_read_failure("device disconnected");
  ASSERT_EQ(waiting.wait_for(20s), std::future_status::ready);
  // It went out: the pedal may have done it, so the text says it was not answered.
  EXPECT_EQ(waiting.get().error(), "no response to request 0x12 (SEQ 0): I/O thread is gone");
  EXPECT_EQ(hid_exchange(state, 0x11, std::vector<std::uint8_t>{1}, 600s).error(),
            "I/O thread is gone");
  // Silence is only a request that reached the pedal and got no reply; this one never left.
  EXPECT_EQ(hid_exchange_allowing_silence(state, 0x18, std::vector<std::uint8_t>{1}, 600s).error(),
            "I/O thread is gone");
}

// Emitting only hands events over; the window thread reads them when it is free again. A
// short command that blocks the window thread therefore never stalls the I/O thread.
class WindowQueueSink final : public EventSink {
 public:
  // Keeps only the event name and drops the payload. The lock is held just for the push, so the
  // I/O thread never waits on the thread that takes.
  void emit(std::string_view name, nlohmann::ordered_json) override {
    std::lock_guard lock(mutex_);
    posted_.emplace_back(name);
  }
  // Hands back everything posted so far and leaves the queue empty, so a second call returns only
  // newer events.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(posted_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> posted_;
};

// The link is built by hand instead of with LinkFixture, so the window thread's sink is a queue it
// drains only after its own exchange returns.
TEST(IoLoopEmitting, NeverWaitsOnAWindowThreadThatHoldsABlockedShortCommand) {
  WindowQueueSink window_events;
  auto transport = std::make_shared<testing::FakeTransport>();
  auto wire = transport->attach(0x0483, 0x572B, testing::PEDAL_PATH);
  LinkState state;
  const AppHandle app = testing::app_for(window_events);
  // With no path, connect finds the pedal by its IDs among the transport's devices.
  ASSERT_TRUE(connect(app, state, std::nullopt, transport).ok());
  // Before its reply the pedal streams a burst of frames, all emitted while the
  // "window thread" below is still inside its command.
  wire->on_request([](const HidMessage& request, FakeWire& device) {
    // All 50 frames arrive before the reply. The exchange can only finish if every emit returns
    // without the window thread taking them.
    for (int i = 0; i < 50; ++i) device.push_message(0xD2, 0, {1, 2, 3, 4, 5, 6});
    device.push_message(static_cast<std::uint8_t>(request.type | 0x80), request.seq, {0});
  });

  // Inside this thread, take() runs only after hid_exchange returns, the same way a busy window
  // thread would drain its queue.
  std::thread window_thread([&] {
    auto reply = hid_exchange(state, 0x10, std::vector<std::uint8_t>{}, 5s);
    EXPECT_TRUE(reply.ok()) << reply.error();
    const auto events = window_events.take();
    EXPECT_EQ(events.size(), 50u);
    EXPECT_EQ(events.front(), "hid://telem-frame");
  });
  window_thread.join();
  EXPECT_TRUE(disconnect(state).ok());
  // The earlier take() emptied the queue, so only the event from disconnect is left.
  EXPECT_EQ(window_events.take(), std::vector<std::string>{"hid://disconnected"});
}

// The loop driven directly, to see one pass at a time.
class IoLoopPasses : public ::testing::Test {
 protected:
  // The receiver is moved out of channel, so channel.first is the only handle left for queueing.
  // Call this at most once per test.
  void run_loop() {
    auto table = std::make_shared<PendingTable>();
    auto receiver = std::move(channel.second);
    loop = std::thread([this, table, receiver = std::move(receiver)]() mutable {
      hid_io_loop(testing::app_for(sink), std::make_unique<testing::FakeDevice>(wire),
                  std::move(receiver), stop, table);
    });
  }
  // Setting stop before join makes the loop end even in tests where it did not end by itself.
  void TearDown() override {
    stop->store(true);
    if (loop.joinable()) loop.join();
  }
  // Builds a 65-byte report with the report id in byte 0. Byte 1 is TYPE, used here as the marker.
  // Byte 5, the low byte of CHUNK_CNT, is set to 1.
  OutgoingReport queued(std::uint8_t marker) {
    OutgoingReport report{};
    report[1] = marker;
    report[5] = 1;
    return report;
  }

  testing::RecordingSink sink;
  std::shared_ptr<FakeWire> wire = std::make_shared<FakeWire>();
  std::pair<ReportSender, ReportReceiver> channel = make_report_channel();
  std::shared_ptr<StopFlag> stop = std::make_shared<StopFlag>(false);
  std::thread loop;
};

TEST_F(IoLoopPasses, StopFlagSetBeforeTheFirstPassStillEndsCleanly) {
  channel.first.send(queued(1));
  // The stop flag is already set when the loop starts, so it should quit at once without touching
  // the device, yet still close it, emit disconnected and refuse the queued report.
  stop->store(true);
  run_loop();
  loop.join();
  EXPECT_EQ(wire->operations(), "");
  EXPECT_TRUE(wire->closed());
  EXPECT_EQ(sink.events(), std::vector<std::string>{"hid://disconnected null"});
  EXPECT_FALSE(channel.first.send(queued(2)));  // queueing is refused once the loop ended
}

TEST_F(IoLoopPasses, AFailedWriteDropsOnlyItsReportAndTheRestGoOutInTheSamePass) {
  for (std::uint8_t marker : {1, 2, 3}) channel.first.send(queued(marker));
  // Only the first write fails, and the loop keeps going with the other two reports.
  wire->fail_writes(1, "hidapi error: write boom");
  run_loop();
  ASSERT_TRUE(wire->wait_until_idle());
  // Three write attempts come before the first read, so all queued reports are handled within a
  // single pass. The failed write is not in writes().
  EXPECT_EQ(wire->operations().substr(0, 4), "WWWR");
  const auto writes = wire->writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].size(), 65u);
  EXPECT_EQ(writes[0][0], 0);  // report id in front
  EXPECT_EQ(writes[0][1], 2);
  EXPECT_EQ(writes[1][1], 3);
  EXPECT_EQ(sink.events(),
            std::vector<std::string>{R"~(hid://error "write failed: hidapi error: write boom")~"});
}

TEST_F(IoLoopPasses, AReadFailureWritesNothingMoreEvenWithReportsQueued) {
  wire->push_read_failure("hidapi error: gone");
  run_loop();
  ASSERT_TRUE(sink.wait_for("hid://disconnected null"));
  // After a read failure the receiver is gone, so sending is refused, and the report is never
  // written: the operations stay just "R".
  EXPECT_FALSE(channel.first.send(queued(1)));
  EXPECT_EQ(wire->operations(), "R");
}

}  // namespace
}  // namespace vesparo
