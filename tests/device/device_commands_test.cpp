// Device, status, parameter, control and capture commands against the simulated pedal.

#include "lib/device/device_commands.hpp"
#include "connected_pedal.hpp"
#include "lib/device/preset_commands.hpp"

#include <functional>
#include <future>

namespace vesparo {
namespace {

using namespace std::chrono_literals;
using testing::ConnectedPedal;
using testing::padded;
using Bytes = std::vector<std::uint8_t>;

using DeviceCommands = ConnectedPedal;

using Pairs = std::vector<std::pair<int, int>>;
// Flattens the values into plain (id, value) pairs so EXPECT_EQ can compare them against a brace
// list and print both sides on failure.
Pairs pairs_of(const std::vector<ParamValue>& values) {
  Pairs pairs;
  for (const ParamValue& value : values) pairs.emplace_back(value.id, value.value);
  return pairs;
}

// Gives the consecutive ids first, first+1, … first+count-1; for example, ids_from(0, 18) is
// 0..17, the largest list param_get takes, and ids_from(0, 19) is one too many.
std::vector<std::uint16_t> ids_from(std::uint16_t first, std::size_t count) {
  std::vector<std::uint16_t> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(static_cast<std::uint16_t>(first + i));
  return ids;
}

// Pair i gets id first+i and value i cut to eight bits, so pairs_from(0, 19) is {0,0}, {1,1} …
// {18,18}, the same entries spelled out in nineteen_pairs below.
std::vector<ParamValue> pairs_from(std::uint16_t first, std::size_t count) {
  std::vector<ParamValue> pairs;
  for (std::size_t i = 0; i < count; ++i)
    pairs.push_back({static_cast<std::uint16_t>(first + i), static_cast<std::uint8_t>(i)});
  return pairs;
}

// Hand-made bytes from the request layouts.
TEST_F(DeviceCommands, SendTheRequestBytesThePedalExpects) {
  // A PARAM_GET request is a count byte, then each id as two bytes with the low byte first; id 5
  // becomes 5, 0.
  Bytes eighteen_ids = {18};
  for (std::uint16_t id = 0; id < 18; ++id)
    eighteen_ids.insert(eighteen_ids.end(), {static_cast<std::uint8_t>(id), 0});
  // A PARAM_SET request is a count byte, then three bytes per pair: id low, id high, value.
  Bytes nineteen_pairs = {19};
  for (std::uint8_t i = 0; i < 19; ++i) nineteen_pairs.insert(nineteen_pairs.end(), {i, 0, i});
  // 290 bytes is the longest echo accepted (291 is refused below), and at 58 bytes per report it
  // fills exactly five reports; the i*3 pattern wraps at 256.
  Bytes full_echo(290);
  for (std::size_t i = 0; i < full_echo.size(); ++i)
    full_echo[i] = static_cast<std::uint8_t>(i * 3);

  // Each case runs one command through the link, then checks the single request the simulator
  // recorded: its type byte, its payload before padding and how many reports carried it.
  struct Case {
    const char* what;
    std::function<bool(LinkState&)> call;
    std::uint8_t type;
    Bytes payload;
    std::size_t reports;
  };
  const std::vector<Case> cases = {
      {"device info", [](LinkState& s) { return device_info(s).ok(); }, 0x02, {}, 1},
      {"status", [](LinkState& s) { return status_read(s).ok(); }, 0x1B, {}, 1},
      {"globals",
       [](LinkState& s) {
         // 256 is 0x0100 and 257 is 0x0101, so they go out as 0,1 and 1,1 after the count byte 2.
         return param_get(s, {256, 257}).ok();
       },
       0x21,
       {2, 0, 1, 1, 1},
       1},
      {"18 ids", [](LinkState& s) { return param_get(s, ids_from(0, 18)).ok(); }, 0x21,
       eighteen_ids, 1},
      {"pair 257=1",
       [](LinkState& s) {
         // One pair for 257: count 1, then 0x01, 0x01 for the id and 1 for the value.
         return param_set(s, {{257, 1}}).ok();
       },
       0x20,
       {1, 1, 1, 1},
       1},
      {"19 pairs in one report", [](LinkState& s) { return param_set(s, pairs_from(0, 19)).ok(); },
       0x20, nineteen_pairs, 1},
      {"bypass", [](LinkState& s) { return engage_ctrl(s, false).ok(); }, 0x1A, {0}, 1},
      {"engage", [](LinkState& s) { return engage_ctrl(s, true).ok(); }, 0x1A, {1}, 1},
      {"viz on at 4",
       [](LinkState& s) { return stream_subscribe(s, 0, true, 4).ok(); },
       0x30,
       {0, 1, 4},
       1},
      {"telemetry off",
       [](LinkState& s) { return stream_subscribe(s, 2, false, 0).ok(); },
       0x30,
       {2, 0, 0},
       1},
      {"empty echo", [](LinkState& s) { return echo(s, {}).ok(); }, 0x01, {}, 1},
      {"290-byte echo", [full_echo](LinkState& s) { return echo(s, full_echo).ok(); }, 0x01,
       full_echo, 5},
      {"capture", [](LinkState& s) { return screen_capture(s).ok(); }, 0x3F, {}, 1},
  };
  for (const Case& c : cases) {
    // All cases share one test, so the trace names the case that failed.
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.call(state));
    const auto request = only_request();
    EXPECT_EQ(request.type, c.type);
    // The expected bytes are passed through padded so they compare against the payload as the
    // simulator captured it.
    EXPECT_EQ(request.payload, padded(c.payload));
    // An empty echo still takes one report; 290 bytes take five.
    EXPECT_EQ(request.reports.size(), c.reports);
  }
}

// Counts of 0 and 19 ids, 0 and 20 pairs and a 291-byte echo are each one past a limit, and none
// of them may reach the pedal.
TEST_F(DeviceCommands, RefuseBadArgumentsBeforeSendingAnything) {
  EXPECT_EQ(param_get(state, {}).error(), "param_get takes 1\u201318 ids, got 0");
  EXPECT_EQ(param_get(state, ids_from(0, 19)).error(), "param_get takes 1\u201318 ids, got 19");
  EXPECT_EQ(param_set(state, {}).error(), "param_set takes 1\u201319 pairs, got 0");
  EXPECT_EQ(param_set(state, pairs_from(0, 20)).error(), "param_set takes 1\u201319 pairs, got 20");
  EXPECT_EQ(echo(state, Bytes(291)).error(), "echo payload too long (max 290 bytes)");
  EXPECT_TRUE(pedal->requests().empty());

  // A link that was never connected returns the argument texts, not "not connected", so the
  // arguments are checked before the link.
  LinkState unconnected;
  EXPECT_EQ(param_get(unconnected, {}).error(), "param_get takes 1\u201318 ids, got 0");
  EXPECT_EQ(echo(unconnected, Bytes(291)).error(), "echo payload too long (max 290 bytes)");
}

TEST_F(DeviceCommands, DecodeHandMadeReplies) {
  // Reply layout after the status byte 0: protocol version, firmware major, minor and patch, build
  // flags, product id with the low byte first (0x2B, 0x57 gives 0x572B), then the two counters.
  reply_with(0x02, {0, 1, 2, 3, 4, 5, 0x2B, 0x57, 6, 7});
  auto info = device_info(state);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->protocol_version, 1);
  EXPECT_EQ(info->fw_major, 2);
  EXPECT_EQ(info->fw_minor, 3);
  EXPECT_EQ(info->fw_patch, 4);
  EXPECT_EQ(info->build_flags, 5);
  EXPECT_EQ(info->product_id, 0x572B);
  EXPECT_EQ(info->capture_anomalies, 6);
  EXPECT_EQ(info->axi_canary_trips, 7);

  // A status reply is the status byte, the slot and the state byte.
  reply_with(0x1B, {0, 255, 0x86});
  auto status = status_read(state);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->slot, 255);
  EXPECT_EQ(status->state, 0x86);

  // The list as the pedal sent it, whatever was asked for.
  reply_with(0x21, {0, 2, 0x05, 0x00, 42, 0x01, 0x01, 2});
  // Entries are id low, id high and value: 0x05, 0x00, 42 is id 5 = 42, and 0x01, 0x01, 2 is id
  // 257 = 2. Asking for 256, 257 and 3 does not filter or reorder them.
  auto values = param_get(state, {256, 257, 3});
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ(pairs_of(*values), (Pairs{{5, 42}, {257, 2}}));

  // A count of 0 yields an empty list; the entry bytes after it are not read.
  reply_with(0x21, {0, 0, 0x05, 0x00, 42});
  values = param_get(state, {5});
  ASSERT_TRUE(values) << values.error();
  EXPECT_TRUE(values->empty());

  reply_with(0x21, {0, 20});  // twenty entries do not fit one chunk
  EXPECT_EQ(param_get(state, {5}).error(), "malformed PARAM_GET response");
}

TEST_F(DeviceCommands, ReadAndChangeThePedal) {
  // Both pairs go to the simulator in one set and come back from it in the order they were asked
  // for.
  ASSERT_TRUE(param_set(state, {{257, 2}, {4, 99}}));
  auto values = param_get(state, {257, 4});
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ(pairs_of(*values), (Pairs{{257, 2}, {4, 99}}));

  ASSERT_TRUE(engage_ctrl(state, false));
  auto status = status_read(state);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->slot, 255);  // nothing engaged since power-up
  // Bit 0x04 of the state byte is what the simulator reports after engage_ctrl(false).
  EXPECT_TRUE(status->state & 0x04);

  // Stream 0 with rate 4 turns on the simulator's viz stream with divider 4; sending false for
  // stream 0 turns it off again.
  ASSERT_TRUE(stream_subscribe(state, 0, true, 4));
  EXPECT_TRUE(pedal->state().viz.enabled);
  EXPECT_EQ(pedal->state().viz.rate_div, 4);
  ASSERT_TRUE(stream_subscribe(state, 0, false, 0));
  EXPECT_FALSE(pedal->state().viz.enabled);

  auto info = device_info(state);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->product_id, pedal->state().identity.product_id);
}

TEST_F(DeviceCommands, EchoTellsWhetherThePayloadCameBackWhole) {
  Bytes hundred(100);
  // The bytes are 1..100, all nonzero and all different, so a cut-off or shifted reply cannot
  // match by chance.
  for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<std::uint8_t>(i + 1);

  // Even an empty echo comes back as one chunk, and it counts as a match.
  auto empty = echo(state, {});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->sent_len, 0u);
  EXPECT_EQ(empty->chunk_cnt, 1u);
  EXPECT_TRUE(empty->matched);

  // 100 bytes need two 58-byte chunks: 58 + 42.
  auto whole = echo(state, hundred);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->sent_len, 100u);
  EXPECT_EQ(whole->chunk_cnt, 2u);
  EXPECT_TRUE(whole->matched);

  // One chunk repeating the first 58 bytes lost the rest: not a match.
  reply_with(0x01, Bytes(hundred.begin(), hundred.begin() + 58));
  auto cut = echo(state, hundred);
  ASSERT_TRUE(cut) << cut.error();
  // chunk_cnt counts the reply's chunks, one here, so the 42 bytes that were never returned make
  // the match fail.
  EXPECT_EQ(cut->chunk_cnt, 1u);
  EXPECT_FALSE(cut->matched);

  Bytes altered = hundred;
  // Byte 70 lies in the second chunk (58..115), so the comparison must cover chunks after the
  // first.
  altered[70] ^= 0xFF;
  reply_with(0x01, altered);
  auto changed = echo(state, hundred);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_FALSE(changed->matched);

  // The first byte is data, not a status.
  reply_with(0x01, {3, 3});
  // Read as a status, 3 would be Busy, but echo compares it as payload and reports a match.
  auto busy_looking = echo(state, {3, 3});
  ASSERT_TRUE(busy_looking) << busy_looking.error();
  EXPECT_TRUE(busy_looking->matched);
}

TEST_F(DeviceCommands, ScreenCaptureGivesTheScreenOrRefusesAShortReply) {
  auto capture = screen_capture(state);
  ASSERT_TRUE(capture) << capture.error();
  // With no fault set, the capture returns the simulator's screen byte for byte.
  EXPECT_EQ(*capture, pedal->state().screen);

  // 564 reports of 58 bytes give 32712 bytes, less than the 32769 required, which is one more than
  // the 32768-byte screen.
  Bytes short_reply(564 * 58, 0);
  reply_with(0x3F, short_reply);
  EXPECT_EQ(screen_capture(state).error(), "SCREEN_CAPTURE response too short: 32712 < 32769");
}

// The capture runs on a worker while the window thread's requests come and go.
TEST_F(DeviceCommands, ScreenCaptureWaitsWhileOtherRequestsAreAnswered) {
  // The hold fault keeps the capture reply back until release(0x3F) is called.
  pedal->set_fault(0x3F, {pedalsim::ReplyFault::Kind::hold, 0, {}});
  // The worker hands back text, not the Result: g++ 12 warns falsely about a Result inside a
  // future.
  auto capture = std::async(std::launch::async, [this]() -> std::string {
    auto captured = screen_capture(state);
    return captured ? fmt::format("{} bytes", captured->size()) : captured.error();
  });
  // Waits until the pedal has seen the capture request, so the three requests below are sent while
  // it is still pending.
  ASSERT_TRUE(pedal->wait_for_requests(1, 5s));

  EXPECT_TRUE(status_read(state));
  EXPECT_TRUE(preset_read(state, 4));
  EXPECT_TRUE(param_get(state, {256, 257}));
  // wait_for(0s) only checks the future's state, so the test does not block here.
  EXPECT_EQ(capture.wait_for(0s), std::future_status::timeout);

  pedal->release(0x3F);
  // After release the held reply arrives and the worker reports the full 32768-byte screen.
  EXPECT_EQ(capture.get(), "32768 bytes");
}

TEST_F(DeviceCommands, ModeSwitchTakesSilenceForSuccess) {
  ASSERT_TRUE(mode_switch_to_storage(state));
  EXPECT_TRUE(pedal->in_storage_mode());
  // The storage switch goes out as type 0x18 with the single payload byte 0x01.
  EXPECT_EQ(only_request().payload, padded({0x01}));
  // The pedal left USB, so the link's loop has ended: that text is not success.
  EXPECT_EQ(mode_switch_to_storage(state).error(), "I/O thread is gone");
  // reboot fails with the same text, since the link can no longer carry any request.
  EXPECT_EQ(reboot(state).error(), "I/O thread is gone");
}

TEST_F(DeviceCommands, ModeSwitchTakesAnOkReplyAsSuccessToo) {
  // A status fault with status 0 makes the simulator answer Ok instead of switching, which the
  // command also takes as success.
  pedal->set_fault(0x18, {pedalsim::ReplyFault::Kind::status, 0, {}});
  EXPECT_TRUE(mode_switch_to_storage(state));
  EXPECT_FALSE(pedal->in_storage_mode());
}

TEST_F(DeviceCommands, RebootTakesSilenceForSuccess) {
  // Like the storage switch, reboot succeeds although no reply comes, as the pedal leaves the
  // link.
  ASSERT_TRUE(reboot(state));
  EXPECT_EQ(only_request().type, 0x19);
}

}  // namespace
}  // namespace vesparo
