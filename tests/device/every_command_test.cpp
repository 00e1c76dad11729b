// What all device commands share: the link's texts unchanged, the status byte
// tested before anything else, and each request's own time-out.

#include "connected_pedal.hpp"
#include "lib/device/device_commands.hpp"
#include "lib/device/preset_commands.hpp"

#include <fmt/format.h>

#include <functional>

namespace vesparo {
namespace {

using testing::ConnectedPedal;

// name labels failures and instances, type is the request byte that faults are set on, timeout is
// the text expected in the time-out error, and call runs the command with fixed valid arguments.
struct Command {
  const char* name;
  std::uint8_t type;
  const char* timeout;
  std::function<Result<void>(LinkState&)> call;
};

// Drops the value but keeps the failure, so commands with different result types fit one table of
// Result<void> calls.
template <typename T>
Result<void> outcome(const Result<T>& result) {
  if (!result) return result.failure();
  return {};
}

// The table is built once on first use and its order is fixed, since the time-out test's
// parameters are indexes into it. Reads wait 500ms, preset and bank writes 3s, the mode switch and
// reboot 800ms, and the capture 5s.
const std::vector<Command>& every_command() {
  static const std::vector<Command> commands = {
      {"preset_meta_read", 0x10, "500ms",
       [](LinkState& s) { return outcome(preset_meta_read(s, 1)); }},
      {"preset_read", 0x11, "500ms", [](LinkState& s) { return outcome(preset_read(s, 1)); }},
      {"preset_write", 0x12, "3s",
       [](LinkState& s) { return preset_write(s, 1, std::vector<std::uint8_t>(256)); }},
      {"preset_recall", 0x13, "3s", [](LinkState& s) { return preset_recall(s, 1, 0); }},
      {"edit_buffer_read", 0x14, "500ms",
       [](LinkState& s) { return outcome(edit_buffer_read(s)); }},
      {"edit_buffer_write", 0x15, "3s",
       [](LinkState& s) { return edit_buffer_write(s, std::vector<std::uint8_t>(256)); }},
      {"bank_assign_read", 0x16, "500ms",
       [](LinkState& s) { return outcome(bank_assign_read(s)); }},
      {"bank_assign_write", 0x17, "3s",
       [](LinkState& s) { return bank_assign_write(s, 0, std::vector<std::uint8_t>(9)); }},
      {"device_info", 0x02, "500ms", [](LinkState& s) { return outcome(device_info(s)); }},
      {"status_read", 0x1B, "500ms", [](LinkState& s) { return outcome(status_read(s)); }},
      {"param_get", 0x21, "500ms", [](LinkState& s) { return outcome(param_get(s, {256})); }},
      {"param_set", 0x20, "500ms",
       [](LinkState& s) {
         return param_set(s, {{256, 1}});
       }},
      {"engage_ctrl", 0x1A, "500ms", [](LinkState& s) { return engage_ctrl(s, true); }},
      {"stream_subscribe", 0x30, "500ms",
       [](LinkState& s) { return stream_subscribe(s, 0, false, 0); }},
      {"mode_switch_to_storage", 0x18, "800ms",
       [](LinkState& s) { return mode_switch_to_storage(s); }},
      {"reboot", 0x19, "800ms", [](LinkState& s) { return reboot(s); }},
      {"echo", 0x01, "500ms",
       [](LinkState& s) {
         return outcome(echo(s, {1, 2, 3}));
       }},
      {"screen_capture", 0x3F, "5s", [](LinkState& s) { return outcome(screen_capture(s)); }},
  };
  return commands;
}

// Every command here has valid arguments, so what a missing link produces is "not connected" in
// each case.
TEST(EveryCommand, SaysNotConnectedWithoutAPedal) {
  LinkState unconnected;
  for (const Command& command : every_command())
    EXPECT_EQ(command.call(unconnected).error(), "not connected") << command.name;
}

using EveryCommandConnected = ConnectedPedal;

// Statuses 1 to 5 have names; any other nonzero status, such as 9 or 255, reads as Unknown(n).
TEST_F(EveryCommandConnected, ReportsEachStatusButOkByName) {
  const std::vector<std::pair<std::uint8_t, const char*>> statuses = {
      {1, "BadArg"},      {2, "CrcError"},   {3, "Busy"},          {4, "StorageError"},
      {5, "Unsupported"}, {9, "Unknown(9)"}, {255, "Unknown(255)"}};
  for (const Command& command : every_command()) {
    if (command.type == 0x01) continue;  // echo's reply has no status byte
    for (const auto& [status, name] : statuses) {
      // The fault makes the simulator answer this command's type with the given status, so every
      // status is tried on every command that has one.
      pedal->set_fault(command.type, {pedalsim::ReplyFault::Kind::status, status, {}});
      EXPECT_EQ(command.call(state).error(), fmt::format("device returned {}", name))
          << command.name;
    }
    // Status 0 is Ok, and with it the command's own reply checks decide the result.
    pedal->set_fault(command.type, {pedalsim::ReplyFault::Kind::status, 0, {}});
    // A one-chunk Ok reply passes every length test but the capture's.
    if (command.type != 0x3F && command.type != 0x11 && command.type != 0x14) {
      // The skipped types are the capture, preset_read and edit_buffer_read, whose readers require
      // replies longer than one chunk.
      EXPECT_TRUE(command.call(state)) << command.name;
    }
    // Clears this command's fault before the next command runs.
    pedal->clear_faults();
  }
}

// The parameter is an index into every_command(), so there is one instance per command.
class EachCommandTimesOut : public ConnectedPedal,
                            public ::testing::WithParamInterface<std::size_t> {};

// Silence is success for the mode switch and the reboot; every other command ends
// with the link's text, naming its own time-out.
TEST_P(EachCommandTimesOut, WithItsOwnTimeout) {
  const Command& command = every_command()[GetParam()];
  // A silent fault means the simulator never answers this request type.
  pedal->set_fault(command.type, {pedalsim::ReplyFault::Kind::silent, 0, {}});
  const auto result = command.call(state);
  // 0x18 and 0x19 are the storage switch and reboot, which take silence as success.
  if (command.type == 0x18 || command.type == 0x19) {
    EXPECT_TRUE(result) << result.error();
    return;
  }
  // The error shows the type in two uppercase hex digits and the request's sequence number, for
  // example "no response to request 0x02 (SEQ n) within 500ms" for device_info.
  EXPECT_EQ(result.error(), fmt::format("no response to request 0x{:02X} (SEQ {}) within {}",
                                        command.type, last_seq(), command.timeout));
}

// The range covers every index in the table, so adding a command to it adds an instance.
INSTANTIATE_TEST_SUITE_P(Device, EachCommandTimesOut,
                         ::testing::Range<std::size_t>(0, every_command().size()),
                         [](const auto& info) {
                           // Instances are named after the commands, so each name must also be a
                           // valid test name.
                           return std::string(every_command()[info.param].name);
                         });

}  // namespace
}  // namespace vesparo
