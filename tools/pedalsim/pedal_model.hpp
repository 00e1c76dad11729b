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
inline constexpr std::uint8_t ECHO = 0x01;
inline constexpr std::uint8_t DEVICE_INFO = 0x02;
inline constexpr std::uint8_t PRESET_META_READ = 0x10;
inline constexpr std::uint8_t PRESET_READ = 0x11;
inline constexpr std::uint8_t PRESET_WRITE = 0x12;
inline constexpr std::uint8_t PRESET_RECALL = 0x13;
inline constexpr std::uint8_t EDIT_BUFFER_READ = 0x14;
inline constexpr std::uint8_t EDIT_BUFFER_WRITE = 0x15;
inline constexpr std::uint8_t BANK_ASSIGN_READ = 0x16;
inline constexpr std::uint8_t BANK_ASSIGN_WRITE = 0x17;
inline constexpr std::uint8_t MODE_SWITCH = 0x18;
inline constexpr std::uint8_t REBOOT = 0x19;
inline constexpr std::uint8_t ENGAGE_CTRL = 0x1A;
inline constexpr std::uint8_t STATUS_READ = 0x1B;
inline constexpr std::uint8_t PARAM_SET = 0x20;
inline constexpr std::uint8_t PARAM_GET = 0x21;
inline constexpr std::uint8_t STREAM_SUBSCRIBE = 0x30;
inline constexpr std::uint8_t SCREEN_CAPTURE = 0x3F;
}  // namespace request

namespace unasked {
inline constexpr std::uint8_t NOTIFY_PARAM = 0xC0;
inline constexpr std::uint8_t NOTIFY_PRESET_CHANGE = 0xC1;
inline constexpr std::uint8_t NOTIFY_BANK_ASSIGN = 0xC2;
inline constexpr std::uint8_t VIZ_STREAM = 0xD0;
inline constexpr std::uint8_t TELEMETRY_STREAM = 0xD2;
}  // namespace unasked

namespace status {
inline constexpr std::uint8_t OK = 0;
inline constexpr std::uint8_t BAD_ARG = 1;
inline constexpr std::uint8_t CRC_ERROR = 2;
inline constexpr std::uint8_t BUSY = 3;
inline constexpr std::uint8_t STORAGE_ERROR = 4;
inline constexpr std::uint8_t UNSUPPORTED = 5;
}  // namespace status

inline constexpr std::uint8_t VIZ_STREAM_ID = 0;
inline constexpr std::uint8_t TELEMETRY_STREAM_ID = 2;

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
