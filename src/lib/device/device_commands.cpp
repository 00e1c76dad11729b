/*
 * Builds each pedal request's payload and sends it through checked_exchange, or, for the requests
 * the pedal answers by leaving, through an exchange that allows silence. The reply bytes are then
 * turned into records. Multi-byte ids go out low byte first, after a count byte. Every reader here
 * starts at byte 1 of the reply.
 */
#include "lib/device/device_commands.hpp"

#include "lib/device/checked_exchange.hpp"
#include "lib/device/message_types.hpp"
#include "lib/device/request_timeouts.hpp"
#include "lib/link/exchange.hpp"
#include "lib/link/pedal_messages.hpp"
#include "protocol/report.hpp"

#include <algorithm>
#include <chrono>
#include <span>
#include <string_view>
#include <thread>

namespace vesparo {

namespace {

// Byte 0 plus the two DeviceStatus fields at bytes 1 and 2.
constexpr std::size_t STATUS_REPLY_LEN = 3;
// Byte 0 plus 128 x 128 x 2 = 32768 screen bytes, 32769 in all.
constexpr std::size_t CAPTURE_REPLY_LEN = 1 + SCREEN_CAPTURE_LEN;

// For requests whose reply carries nothing but its status; the payload is dropped once it has been
// checked.
Result<void> status_only(LinkState& state, std::uint8_t type, std::span<const std::uint8_t> payload,
                         std::chrono::milliseconds timeout) {
  auto reply = checked_exchange(state, type, payload, timeout);
  if (!reply) return reply.failure();
  return {};
}

// The pedal leaves USB at once on these requests, so silence is the normal answer.
Result<void> silence_is_success(LinkState& state, std::uint8_t type,
                                std::span<const std::uint8_t> payload) {
  // Taken before the exchange, so the sleep below ends CONTROL after the request began, however
  // long the exchange itself took.
  const auto started = std::chrono::steady_clock::now();
  auto reply = hid_exchange_allowing_silence(state, type, payload, request_timeout::CONTROL);
  if (!reply) return reply.failure();
  // An empty optional inside a successful result is the silence.
  if (!*reply) {
    // The link ends as soon as the pedal leaves, but the time-out stays the pedal's time to go
    // (and to show its drive), which the callers count on.
    std::this_thread::sleep_until(started + request_timeout::CONTROL);
    return {};
  }
  // When the pedal does answer, its status decides, and the call returns at once without the wait.
  return check_reply_status((*reply)->payload);
}

}  // namespace

Result<DeviceInfo> device_info(LinkState& state) {
  auto reply = checked_exchange(state, message_type::DEVICE_INFO, {}, request_timeout::READ);
  if (!reply) return reply.failure();
  // Every reply holds at least one 58-byte chunk, more than the ten bytes read.
  const std::vector<std::uint8_t>& bytes = *reply;
  DeviceInfo info;
  info.protocol_version = bytes[1];
  info.fw_major = bytes[2];
  info.fw_minor = bytes[3];
  info.fw_patch = bytes[4];
  info.build_flags = bytes[5];
  // Little-endian: bytes 0x34 then 0x12 give product id 0x1234.
  info.product_id = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
  info.capture_anomalies = bytes[8];
  info.axi_canary_trips = bytes[9];
  return info;
}

Result<DeviceStatus> status_read(LinkState& state) {
  auto reply = checked_exchange(state, message_type::STATUS_READ, {}, request_timeout::READ);
  if (!reply) return reply.failure();
  if (reply->size() < STATUS_REPLY_LEN)
    return fail("STATUS_READ response too short: {}", reply->size());
  return DeviceStatus{(*reply)[1], (*reply)[2]};
}

Result<std::vector<ParamValue>> param_get(LinkState& state, const std::vector<std::uint16_t>& ids) {
  // Refused before any request is made: 0 ids, or more than PARAM_GET_MAX_IDS.
  if (ids.empty() || ids.size() > PARAM_GET_MAX_IDS)
    return fail("param_get takes 1\u2013{} ids, got {}", PARAM_GET_MAX_IDS, ids.size());
  // The count byte comes first, then each id low byte first; for example, ids {0x0102} give bytes
  // 01 02 01.
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(ids.size())};
  for (const std::uint16_t id : ids) {
    payload.push_back(static_cast<std::uint8_t>(id & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(id >> 8));
  }
  auto reply = checked_exchange(state, message_type::PARAM_GET, payload, request_timeout::READ);
  if (!reply) return reply.failure();
  // The list starts after byte 0; any parse error is reported with one fixed text, its detail
  // dropped.
  auto values = parse_param_list(std::span(*reply).subspan(1));
  if (!values) return fail("malformed PARAM_GET response");
  return std::move(*values);
}

Result<void> param_set(LinkState& state, const std::vector<ParamValue>& params) {
  if (params.empty() || params.size() > PARAM_SET_MAX_PAIRS)
    return fail("param_set takes 1\u2013{} pairs, got {}", PARAM_SET_MAX_PAIRS, params.size());
  // Three bytes per pair follow the count, so 19 pairs fill 1 + 57 = 58 bytes.
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(params.size())};
  for (const ParamValue& param : params) {
    payload.push_back(static_cast<std::uint8_t>(param.id & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(param.id >> 8));
    payload.push_back(param.value);
  }
  return status_only(state, message_type::PARAM_SET, payload, request_timeout::READ);
}

Result<void> engage_ctrl(LinkState& state, bool engage) {
  const std::uint8_t payload[] = {static_cast<std::uint8_t>(engage ? 1 : 0)};
  return status_only(state, message_type::ENGAGE_CTRL, payload, request_timeout::READ);
}

Result<void> stream_subscribe(LinkState& state, std::uint8_t stream_id, bool enable,
                              std::uint8_t rate_div) {
  // Stream id, then 1 or 0 for enable, then the rate divider, one byte each.
  const std::uint8_t payload[] = {stream_id, static_cast<std::uint8_t>(enable ? 1 : 0), rate_div};
  return status_only(state, message_type::STREAM_SUBSCRIBE, payload, request_timeout::READ);
}

Result<void> mode_switch_to_storage(LinkState& state) {
  const std::uint8_t payload[] = {0x01};
  return silence_is_success(state, message_type::MODE_SWITCH, payload);
}

Result<void> reboot(LinkState& state) {
  return silence_is_success(state, message_type::REBOOT, {});
}

Result<EchoResult> echo(LinkState& state, const std::vector<std::uint8_t>& payload) {
  if (payload.size() > ECHO_MAX_PAYLOAD)
    return fail("echo payload too long (max {} bytes)", ECHO_MAX_PAYLOAD);
  // Plain hid_exchange rather than checked_exchange: the reply's status is not tested, only its
  // bytes are compared below.
  auto reply = hid_exchange(state, message_type::ECHO, payload, request_timeout::READ);
  if (!reply) return reply.failure();
  const std::vector<std::uint8_t>& echoed = reply->payload;

  EchoResult result;
  result.sent_len = payload.size();
  // The number of whole CHUNK_DATA_LEN chunks in the reply, zero fill included.
  result.chunk_cnt = echoed.size() / CHUNK_DATA_LEN;
  // A reply shorter than what was sent lost part of it, however well the rest
  // agrees; past the payload the pedal sends the zero fill back.
  std::vector<std::uint8_t> expected = payload;
  // resize pads the sent bytes with zeros up to the reply's length, or cuts them when the reply is
  // shorter; the size test then catches the shorter case.
  expected.resize(echoed.size(), 0);
  result.matched = echoed.size() >= payload.size() && expected == echoed;
  return result;
}

Result<std::vector<std::uint8_t>> screen_capture(LinkState& state) {
  auto reply = checked_exchange(state, message_type::SCREEN_CAPTURE, {}, request_timeout::CAPTURE);
  if (!reply) return reply.failure();
  if (reply->size() < CAPTURE_REPLY_LEN)
    return fail("SCREEN_CAPTURE response too short: {} < {}", reply->size(), CAPTURE_REPLY_LEN);
  // Copies bytes 1 to 32768, dropping byte 0 and any fill past the screen.
  return std::vector<std::uint8_t>(reply->begin() + 1, reply->begin() + CAPTURE_REPLY_LEN);
}

}  // namespace vesparo
