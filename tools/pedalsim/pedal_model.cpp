/*
 * Turns one decoded request into the pedal's answer and builds the messages the pedal sends
 * unasked, working only on the PedalState passed in. answer_request pads the payload to one chunk
 * and dispatches by type to a handler. The handler checks its arguments, changes the state and
 * returns an Answer: the reply, any notifications, and a mode change for the caller to carry out.
 * Replies reuse the request's SEQ with the type's top bit set, while notifications and stream
 * frames carry SEQ 0 for the sender to stamp. The knob, preset and bank functions model the
 * pedal's own controls, and the frame functions synthesize stream data from a tick.
 */
#include "pedal_model.hpp"

#include "image_crc.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vesparo::pedalsim {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply keeps the request's SEQ and sets the type's top bit, so PRESET_READ 0x11 is answered as
// 0x91.
Message reply_to(const Message& request, Bytes payload) {
  return Message{static_cast<std::uint8_t>(request.type | 0x80), request.seq, std::move(payload)};
}

Answer answer_with(const Message& request, Bytes payload) {
  Answer answer;
  answer.reply = reply_to(request, std::move(payload));
  return answer;
}

// A status-only reply is a single byte long.
Answer status_only(const Message& request, std::uint8_t status_byte) {
  return answer_with(request, Bytes{status_byte});
}

// Appends the 256 image bytes and then their CRC, low byte first, so a preset read reply of
// status, slot, image and CRC is 260 bytes.
void append_image_with_crc(Bytes& out, const Image& image) {
  out.insert(out.end(), image.begin(), image.end());
  const std::uint16_t crc = image_crc(image);
  out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The image and its CRC starting at `offset`; nullopt when the CRC does not match.
std::optional<Image> image_with_crc_at(const Bytes& payload, std::size_t offset) {
  Image image{};
  // Callers check that the payload holds IMAGE_SIZE + 2 bytes from offset before calling, since
  // the reads here are not bounded.
  std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset), IMAGE_SIZE, image.begin());
  // The CRC is read low byte first, matching append_image_with_crc.
  const auto sent = static_cast<std::uint16_t>(payload[offset + IMAGE_SIZE] |
                                               (payload[offset + IMAGE_SIZE + 1] << 8));
  if (sent != image_crc(image)) return std::nullopt;
  return image;
}

// Ids 0 to 255 name edit-buffer bytes and 256 and 257 name the globals; any id from 258 up is
// unknown.
bool is_known_param(std::uint16_t id) {
  return id < FIRST_GLOBAL_ID + GLOBAL_COUNT;
}

std::uint8_t param_value(const PedalState& state, std::uint16_t id) {
  // Id 100 reads edit_buffer[100]; id 257 reads globals[1].
  return id < FIRST_GLOBAL_ID ? state.edit_buffer[id] : state.globals[id - FIRST_GLOBAL_ID];
}

void set_param(PedalState& state, std::uint16_t id, std::uint8_t value) {
  if (id < FIRST_GLOBAL_ID)
    state.edit_buffer[id] = value;
  else
    state.globals[id - FIRST_GLOBAL_ID] = value;
}

// The payload is a count byte, then three bytes per change (id low byte first, then value) in the
// order given, so two changes make 7 bytes. The count is cast to one byte, which holds because
// param_set's count comes from a byte and turn_knob passes one change.
Message param_notification(const std::vector<std::pair<std::uint16_t, std::uint8_t>>& changes) {
  Message message{unasked::NOTIFY_PARAM, 0, {}};
  message.payload.push_back(static_cast<std::uint8_t>(changes.size()));
  for (const auto& [id, value] : changes) {
    message.payload.push_back(static_cast<std::uint8_t>(id & 0xFF));
    message.payload.push_back(static_cast<std::uint8_t>(id >> 8));
    message.payload.push_back(value);
  }
  return message;
}

// The payload is the slot and a cause byte; preset_recall passes 2 and select_preset passes its
// caller's cause.
Message preset_change(std::uint8_t slot, std::uint8_t cause) {
  return Message{unasked::NOTIFY_PRESET_CHANGE, 0, Bytes{slot, cause}};
}

// Copies whatever image the slot holds, whether or not it exists. Only the low two status bits are
// replaced, so state 0x84 with footswitch 2 becomes 0x86.
void engage_slot(PedalState& state, std::uint8_t slot, std::uint8_t footswitch) {
  state.edit_buffer = state.slots[slot].image;
  state.engaged_slot = slot;
  state.state = static_cast<std::uint8_t>((state.state & ~STATE_FOOTSWITCH_MASK) |
                                          (footswitch & STATE_FOOTSWITCH_MASK));
}

// The reply is status, slot, an exists flag, the 40 name bytes and the 2 colour bytes: 45 bytes in
// one report. Reading payload[0] stays in range because answer_request pads every payload to a
// chunk.
Answer preset_meta_read(PedalState& state, const Message& request) {
  const std::uint8_t slot = request.payload[0];
  if (slot >= SLOT_COUNT) return status_only(request, status::BAD_ARG);
  const Slot& stored = state.slots[slot];
  Bytes out{status::OK, slot, static_cast<std::uint8_t>(stored.exists ? 1 : 0)};
  out.insert(out.end(), stored.image.begin() + NAME_OFFSET,
             stored.image.begin() + NAME_OFFSET + NAME_SIZE);
  out.push_back(stored.image[COLOR_OFFSET]);
  out.push_back(stored.image[COLOR_OFFSET + 1]);
  return answer_with(request, std::move(out));
}

// A slot that does not exist is still read, returning the image it holds.
Answer preset_read(PedalState& state, const Message& request) {
  const std::uint8_t slot = request.payload[0];
  if (slot >= SLOT_COUNT) return status_only(request, status::BAD_ARG);
  Bytes out{status::OK, slot};
  append_image_with_crc(out, state.slots[slot].image);
  return answer_with(request, std::move(out));
}

Answer preset_write(PedalState& state, const Message& request) {
  const std::uint8_t slot = request.payload[0];
  // The payload must hold slot, image and CRC, 259 bytes, which takes five 58-byte chunks from the
  // host. A bad CRC leaves the slot untouched; a good one stores the image and marks the slot
  // existing.
  if (slot >= SLOT_COUNT || request.payload.size() < 1 + IMAGE_SIZE + 2)
    return status_only(request, status::BAD_ARG);
  const auto image = image_with_crc_at(request.payload, 1);
  if (!image) return status_only(request, status::CRC_ERROR);
  state.slots[slot].image = *image;
  state.slots[slot].exists = true;
  return status_only(request, status::OK);
}

Answer preset_recall(PedalState& state, const Message& request) {
  const std::uint8_t slot = request.payload[0];
  const std::uint8_t footswitch = request.payload[1];
  // Footswitch accepts 0 to 2 and fills the low two status bits.
  if (slot >= SLOT_COUNT || footswitch > 2) return status_only(request, status::BAD_ARG);
  engage_slot(state, slot, footswitch);
  Answer answer = status_only(request, status::OK);
  // A recall made through a request always notifies with cause 2.
  answer.notifications.push_back(preset_change(slot, 2));
  return answer;
}

// The reply is status, image and CRC, 259 bytes, so the CRC low byte sits at payload index 257.
Answer edit_buffer_read(PedalState& state, const Message& request) {
  Bytes out{status::OK};
  append_image_with_crc(out, state.edit_buffer);
  return answer_with(request, std::move(out));
}

// The image starts at offset 0 here, whereas preset_write leads with the slot byte.
Answer edit_buffer_write(PedalState& state, const Message& request) {
  if (request.payload.size() < IMAGE_SIZE + 2) return status_only(request, status::BAD_ARG);
  const auto image = image_with_crc_at(request.payload, 0);
  if (!image) return status_only(request, status::CRC_ERROR);
  state.edit_buffer = *image;
  return status_only(request, status::OK);
}

// The reply is status, the current bank and the nine assignment cells: 11 bytes.
Answer bank_assign_read(PedalState& state, const Message& request) {
  Bytes out{status::OK, state.current_bank};
  out.insert(out.end(), state.assigns.begin(), state.assigns.end());
  return answer_with(request, std::move(out));
}

Answer bank_assign_write(PedalState& state, const Message& request) {
  const std::uint8_t bank = request.payload[0];
  // Bank 255 writes the cells but keeps the current bank. Every cell is checked before anything is
  // written, so one bad cell leaves both bank and cells unchanged.
  if (bank > 2 && bank != 255) return status_only(request, status::BAD_ARG);
  for (std::size_t cell = 0; cell < state.assigns.size(); ++cell)
    if (request.payload[1 + cell] >= SLOT_COUNT) return status_only(request, status::BAD_ARG);
  if (bank != 255) state.current_bank = bank;
  std::copy_n(request.payload.begin() + 1, state.assigns.size(), state.assigns.begin());
  return status_only(request, status::OK);
}

// product_id goes low byte first; the reply is 10 bytes.
Answer device_info(PedalState& state, const Message& request) {
  const DeviceIdentity& id = state.identity;
  return answer_with(request,
                     Bytes{status::OK, id.protocol_version, id.fw_major, id.fw_minor, id.fw_patch,
                           id.build_flags, static_cast<std::uint8_t>(id.product_id & 0xFF),
                           static_cast<std::uint8_t>(id.product_id >> 8), id.capture_anomalies,
                           id.axi_canary_trips});
}

// Engage 1 clears the bypass bit and 0 sets it; the other status bits stay.
Answer engage_ctrl(PedalState& state, const Message& request) {
  const std::uint8_t engage = request.payload[0];
  if (engage > 1) return status_only(request, status::BAD_ARG);
  if (engage)
    state.state = static_cast<std::uint8_t>(state.state & ~STATE_BYPASSED);
  else
    state.state = static_cast<std::uint8_t>(state.state | STATE_BYPASSED);
  return status_only(request, status::OK);
}

Answer param_set(PedalState& state, const Message& request) {
  // Each entry is three bytes (id low byte first, then value), so count 2 needs at least 7 payload
  // bytes. All ids are checked before any is set, so one unknown id leaves the state as it was.
  // Entries apply in order: of two entries for one id the later wins, while the notification lists
  // both.
  const std::size_t count = request.payload[0];
  if (count == 0 || request.payload.size() < 1 + 3 * count)
    return status_only(request, status::BAD_ARG);
  std::vector<std::pair<std::uint16_t, std::uint8_t>> changes;
  for (std::size_t i = 0; i < count; ++i) {
    const auto id =
        static_cast<std::uint16_t>(request.payload[1 + 3 * i] | (request.payload[2 + 3 * i] << 8));
    if (!is_known_param(id)) return status_only(request, status::BAD_ARG);
    changes.emplace_back(id, request.payload[3 + 3 * i]);
  }
  for (const auto& [id, value] : changes) set_param(state, id, value);
  Answer answer = status_only(request, status::OK);
  // The echo goes out only while echo_param_sets is on; turn_knob notifies regardless.
  if (state.echo_param_sets) answer.notifications.push_back(param_notification(changes));
  return answer;
}

Answer param_get(PedalState& state, const Message& request) {
  // Entries are two-byte ids. The reply gives the count, then id and value per entry: 2 + 3 ×
  // count bytes. An unknown id discards the values gathered so far and answers BAD_ARG alone.
  const std::size_t count = request.payload[0];
  if (count == 0 || request.payload.size() < 1 + 2 * count)
    return status_only(request, status::BAD_ARG);
  Bytes out{status::OK, static_cast<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    const auto id =
        static_cast<std::uint16_t>(request.payload[1 + 2 * i] | (request.payload[2 + 2 * i] << 8));
    if (!is_known_param(id)) return status_only(request, status::BAD_ARG);
    out.push_back(static_cast<std::uint8_t>(id & 0xFF));
    out.push_back(static_cast<std::uint8_t>(id >> 8));
    out.push_back(param_value(state, id));
  }
  return answer_with(request, std::move(out));
}

Answer stream_subscribe(PedalState& state, const Message& request) {
  const std::uint8_t stream = request.payload[0];
  const std::uint8_t enable = request.payload[1];
  if (enable > 1) return status_only(request, status::BAD_ARG);
  // Only stream ids 0 and 2 are known; id 1 or any other gets BAD_ARG.
  StreamSubscription* subscription = stream == VIZ_STREAM_ID         ? &state.viz
                                     : stream == TELEMETRY_STREAM_ID ? &state.telemetry
                                                                     : nullptr;
  if (!subscription) return status_only(request, status::BAD_ARG);
  subscription->enabled = enable == 1;
  // rate_div is stored even when disabling. Switching a stream on clears a stall; switching it off
  // leaves stalled as it was.
  subscription->rate_div = request.payload[2];
  if (subscription->enabled) subscription->stalled = false;
  return status_only(request, status::OK);
}

Answer screen_capture(PedalState& state, const Message& request) {
  // The reply always has 1 + 32768 bytes, taking 565 reports. A shorter screen leaves zeros at the
  // end and a longer one is cut.
  Bytes out(1 + SCREEN_BYTES, 0);
  out[0] = status::OK;
  std::copy_n(state.screen.begin(), std::min(state.screen.size(), SCREEN_BYTES), out.begin() + 1);
  return answer_with(request, std::move(out));
}

}  // namespace

// Request types are 0x01 to 0x3F; replies set the top bit and unasked messages use 0xC0 and up.
bool is_request_type(std::uint8_t type) {
  return type >= 0x01 && type <= 0x3F;
}

Answer answer_request(PedalState& state, const Message& request) {
  // Anything outside the request range gets an Answer with no reply, notifications or aftermath.
  if (!is_request_type(request.type)) return Answer{};
  // Padding to 58 bytes lets handlers read their fixed leading bytes, up to payload[9] in
  // bank_assign_write, without bounds checks. A hand-made short ECHO therefore comes back as 58
  // bytes.
  Message padded = request;
  // Every request arrives as whole chunks; this only guards hand-made messages.
  if (padded.payload.size() < CHUNK_DATA_SIZE) padded.payload.resize(CHUNK_DATA_SIZE);

  switch (padded.type) {
    case request::ECHO:
      return answer_with(padded, padded.payload);
    case request::DEVICE_INFO:
      return device_info(state, padded);
    case request::PRESET_META_READ:
      return preset_meta_read(state, padded);
    case request::PRESET_READ:
      return preset_read(state, padded);
    case request::PRESET_WRITE:
      return preset_write(state, padded);
    case request::PRESET_RECALL:
      return preset_recall(state, padded);
    case request::EDIT_BUFFER_READ:
      return edit_buffer_read(state, padded);
    case request::EDIT_BUFFER_WRITE:
      return edit_buffer_write(state, padded);
    case request::BANK_ASSIGN_READ:
      return bank_assign_read(state, padded);
    case request::BANK_ASSIGN_WRITE:
      return bank_assign_write(state, padded);
    case request::MODE_SWITCH: {
      // Only argument 0x01 switches mode; there is no reply, and the caller enters storage mode
      // after taking this answer.
      if (padded.payload[0] != 0x01) return status_only(padded, status::BAD_ARG);
      Answer answer;  // the pedal leaves USB HID at once and never answers
      answer.aftermath = Aftermath::enter_storage_mode;
      return answer;
    }
    case request::REBOOT: {
      // A reboot likewise sends no reply.
      Answer answer;
      answer.aftermath = Aftermath::reboot;
      return answer;
    }
    case request::ENGAGE_CTRL:
      return engage_ctrl(state, padded);
    case request::STATUS_READ:
      // The reply is status, the engaged slot (255 until a preset is engaged) and the status byte.
      return answer_with(padded, Bytes{status::OK, state.engaged_slot, state.state});
    case request::PARAM_SET:
      return param_set(state, padded);
    case request::PARAM_GET:
      return param_get(state, padded);
    case request::STREAM_SUBSCRIBE:
      return stream_subscribe(state, padded);
    case request::SCREEN_CAPTURE:
      return screen_capture(state, padded);
    default:
      // Types inside the request range that have no case get UNSUPPORTED.
      return status_only(padded, status::UNSUPPORTED);
  }
}

// Unlike param_set, the knob's notification goes out whatever echo_param_sets says.
std::optional<Message> turn_knob(PedalState& state, std::uint16_t id, std::uint8_t value) {
  if (!is_known_param(id)) return std::nullopt;
  set_param(state, id, value);
  return param_notification({{id, value}});
}

// The current footswitch bits are passed back into engage_slot, so they stay unchanged.
std::optional<Message> select_preset(PedalState& state, std::uint8_t slot, std::uint8_t cause) {
  if (slot >= SLOT_COUNT) return std::nullopt;
  engage_slot(state, slot, static_cast<std::uint8_t>(state.state & STATE_FOOTSWITCH_MASK));
  return preset_change(slot, cause);
}

// The payload is the current bank and then the nine cells: 10 bytes.
Message bank_notification(const PedalState& state) {
  // Filled in place rather than grown: GCC 12 takes growing a one-byte vector for a copy
  // out of bounds.
  Message message{unasked::NOTIFY_BANK_ASSIGN, 0, Bytes(1 + state.assigns.size())};
  message.payload[0] = state.current_bank;
  std::copy(state.assigns.begin(), state.assigns.end(), message.payload.begin() + 1);
  return message;
}

std::optional<Message> switch_bank(PedalState& state, std::uint8_t bank) {
  // Only banks 0 to 2 are taken; the 255 that bank_assign_write accepts is refused here.
  if (bank > 2) return std::nullopt;
  state.current_bank = bank;
  return bank_notification(state);
}

// Six header bytes, then 128 signed samples: 134 bytes in three reports. Byte 4 runs from 96 to
// 127 (tick 40 gives 104); bypass zeroes it, the level byte and the waveform.
Message viz_frame(const PedalState& state, std::uint32_t tick) {
  Message message{unasked::VIZ_STREAM, 0, {}};
  Bytes& p = message.payload;
  const bool bypassed = state.state & STATE_BYPASSED;
  p.push_back(state.edit_buffer[SCOPE_MODE_OFFSET]);
  p.push_back(bypassed ? 0 : 200);
  p.push_back(state.edit_buffer[COLOR_OFFSET]);
  p.push_back(state.edit_buffer[COLOR_OFFSET + 1]);
  p.push_back(static_cast<std::uint8_t>(bypassed ? 0 : 96 + tick % 32));
  p.push_back(state.state);
  for (std::uint32_t i = 0; i < 128; ++i) {
    // A sine with a 64-sample period, so the 128 samples hold two cycles, and each tick shifts it
    // by four samples. Amplitude 100 keeps samples within -100 to 100 before they are stored as
    // two's-complement bytes.
    const double phase = 2 * std::numbers::pi * (i + tick * 4) / 64.0;
    const auto sample =
        static_cast<std::int8_t>(std::lround(std::sin(phase) * (bypassed ? 0 : 100)));
    p.push_back(static_cast<std::uint8_t>(sample));
  }
  return message;
}

// The state is not read; every byte comes from tick alone.
Message telemetry_frame(const PedalState&, std::uint32_t tick) {
  const double t = tick / 30.0;
  // Maps -1 to 1 onto -127 to 127 and stores the result as a two's-complement byte, so -1 becomes
  // 0x81.
  auto signed_byte = [](double v) {
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(v * 127)));
  };
  // Three waves at 0.5, 1.3 and 0.2 cycles per 30 ticks, interleaved with three counters that step
  // by 8, 4 and 11 per tick and wrap at 256.
  return Message{
      unasked::TELEMETRY_STREAM, 0,
      Bytes{signed_byte(std::sin(2 * std::numbers::pi * 0.5 * t)),
            signed_byte(std::sin(2 * std::numbers::pi * 1.3 * t)),
            static_cast<std::uint8_t>(tick * 8 % 256),
            signed_byte(std::cos(2 * std::numbers::pi * 0.2 * t)),
            static_cast<std::uint8_t>(tick * 4 % 256), static_cast<std::uint8_t>(tick * 11 % 256)}};
}

}  // namespace vesparo::pedalsim
