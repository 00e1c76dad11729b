#pragma once
// What the pedal does with one request, and what it sends unasked. Pure: state in,
// messages out; the simulator around it owns sockets and clocks.

#include "pedal_state.hpp"
#include "sim_framing.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesparo::pedalsim {

namespace request {
inline constexpr std::uint8_t kEcho = 0x01;
inline constexpr std::uint8_t kDeviceInfo = 0x02;
inline constexpr std::uint8_t kPresetMetaRead = 0x10;
inline constexpr std::uint8_t kPresetRead = 0x11;
inline constexpr std::uint8_t kPresetWrite = 0x12;
inline constexpr std::uint8_t kPresetRecall = 0x13;
inline constexpr std::uint8_t kEditBufferRead = 0x14;
inline constexpr std::uint8_t kEditBufferWrite = 0x15;
inline constexpr std::uint8_t kBankAssignRead = 0x16;
inline constexpr std::uint8_t kBankAssignWrite = 0x17;
inline constexpr std::uint8_t kModeSwitch = 0x18;
inline constexpr std::uint8_t kReboot = 0x19;
inline constexpr std::uint8_t kEngageCtrl = 0x1A;
inline constexpr std::uint8_t kStatusRead = 0x1B;
inline constexpr std::uint8_t kParamSet = 0x20;
inline constexpr std::uint8_t kParamGet = 0x21;
inline constexpr std::uint8_t kStreamSubscribe = 0x30;
inline constexpr std::uint8_t kScreenCapture = 0x3F;
}  // namespace request

namespace unasked {
inline constexpr std::uint8_t kNotifyParam = 0xC0;
inline constexpr std::uint8_t kNotifyPresetChange = 0xC1;
inline constexpr std::uint8_t kNotifyBankAssign = 0xC2;
inline constexpr std::uint8_t kVizStream = 0xD0;
inline constexpr std::uint8_t kTelemetryStream = 0xD2;
}  // namespace unasked

namespace status {
inline constexpr std::uint8_t kOk = 0;
inline constexpr std::uint8_t kBadArg = 1;
inline constexpr std::uint8_t kCrcError = 2;
inline constexpr std::uint8_t kBusy = 3;
inline constexpr std::uint8_t kStorageError = 4;
inline constexpr std::uint8_t kUnsupported = 5;
}  // namespace status

inline constexpr std::uint8_t kVizStreamId = 0;
inline constexpr std::uint8_t kTelemetryStreamId = 2;

bool is_request_type(std::uint8_t type);

enum class Aftermath { none, enter_storage_mode, reboot };

struct Answer {
  std::optional<Message> reply;        // none: the pedal stays silent
  std::vector<Message> notifications;  // sent after the reply; SEQ stamped by the sender
  Aftermath aftermath = Aftermath::none;
};

Answer answer_request(PedalState& state, const Message& request);

// The pedal's own controls. Each changes the state and gives the notification
// the pedal sends about it (none for an id the pedal does not have).
std::optional<Message> turn_knob(PedalState& state, std::uint16_t id, std::uint8_t value);
std::optional<Message> select_preset(PedalState& state, std::uint8_t slot, std::uint8_t cause);
std::optional<Message> switch_bank(PedalState& state, std::uint8_t bank);
Message bank_notification(const PedalState& state);

// One frame of each stream; `tick` moves the waveforms along.
Message viz_frame(const PedalState& state, std::uint32_t tick);
Message telemetry_frame(const PedalState& state, std::uint32_t tick);

}  // namespace vesparo::pedalsim
