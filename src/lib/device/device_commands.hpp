#pragma once
// The pedal's device, status, parameter, control and capture commands. Each body
// tests its arguments first (no connection needed), then makes one request and
// tests the reply: status (all but echo), then length or content.

#include "base/result.hpp"
#include "lib/link/link_state.hpp"
#include "lib/records/link_records.hpp"

#include <cstdint>
#include <vector>

namespace vesparo {

inline constexpr std::size_t PARAM_GET_MAX_IDS = 18;
inline constexpr std::size_t PARAM_SET_MAX_PAIRS = 19;
inline constexpr std::size_t ECHO_MAX_PAYLOAD = 290;
inline constexpr std::uint8_t STREAM_ID_VIZ = 0;
inline constexpr std::uint8_t STREAM_ID_TELEMETRY = 2;
inline constexpr std::size_t SCREEN_CAPTURE_LEN = 128 * 128 * 2;

Result<DeviceInfo> device_info(LinkState& state);
Result<DeviceStatus> status_read(LinkState& state);
// The list as the pedal sent it; not compared with the ids asked for.
Result<std::vector<ParamValue>> param_get(LinkState& state, const std::vector<std::uint16_t>& ids);
Result<void> param_set(LinkState& state, const std::vector<ParamValue>& params);
Result<void> engage_ctrl(LinkState& state, bool engage);
Result<void> stream_subscribe(LinkState& state, std::uint8_t stream_id, bool enable,
                              std::uint8_t rate_div);
// The pedal leaves USB HID without answering: no reply within the time-out is success.
Result<void> mode_switch_to_storage(LinkState& state);
Result<void> reboot(LinkState& state);
Result<EchoResult> echo(LinkState& state, const std::vector<std::uint8_t>& payload);
// The 128 x 128 screen, RGB565 high byte first, row by row. Runs on a worker thread
// while the command thread's requests go on.
Result<std::vector<std::uint8_t>> screen_capture(LinkState& state);

}  // namespace vesparo
