/*
 * Builds the pedal's preset, edit-buffer and bank-table requests and turns their replies into
 * records. The write and recall functions check their image, footswitch or table before any
 * request, and each public function sends exactly one message through checked_exchange. Reads then
 * check the reply length and pick fields at fixed offsets. Images go out followed by their CRC,
 * low byte first, and come back checked by image_behind_crc_check against preset_crc16. The file
 * keeps no state of its own; each call works only on the LinkState it is given.
 */
#include "lib/device/preset_commands.hpp"

#include "lib/device/checked_exchange.hpp"
#include "lib/device/message_types.hpp"
#include "lib/device/preset_crc.hpp"
#include "lib/device/preset_name.hpp"
#include "lib/device/request_timeouts.hpp"

#include <span>

namespace vesparo {

namespace {

// Byte 0 of the reply, then the slot at 1, the exists flag at 2, the 40-byte name at 3 to 42 and
// the two colour bytes at 43 and 44: 45 bytes in all.
constexpr std::size_t META_REPLY_LEN = 45;
// Bytes 0 and 1, then the 256-byte image from offset 2, then 2 CRC bytes: 2 + 256 + 2 = 260.
constexpr std::size_t PRESET_REPLY_LEN = 260;
// One leading byte, the 256-byte image from offset 1, then 2 CRC bytes: 1 + 256 + 2 = 259.
constexpr std::size_t EDIT_BUFFER_REPLY_LEN = 259;
// Byte 0, the current bank at 1 and the nine cells at 2 to 10: 11 bytes.
constexpr std::size_t BANK_REPLY_LEN = 11;
constexpr std::size_t BANK_CELLS = 9;
constexpr std::size_t NAME_LEN = 40;

// Rejects a wrong-sized image before anything is sent, so a short image never reaches the pedal
// with a CRC that covers too few bytes.
Result<void> check_image_size(const std::vector<std::uint8_t>& vps) {
  if (vps.size() != PRESET_SIZE)
    return fail("vps must be exactly {} bytes, got {}", PRESET_SIZE, vps.size());
  return {};
}

// The CRC covers only the image and not the slot byte a caller may have put in front. Example: a
// CRC of 0x29B1 is appended as 0xB1, then 0x29.
void append_image_with_crc(std::vector<std::uint8_t>& payload,
                           const std::vector<std::uint8_t>& image) {
  payload.insert(payload.end(), image.begin(), image.end());
  const std::uint16_t crc = preset_crc16(image);
  payload.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  payload.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The image at `offset` once the pedal's CRC behind it matches ours.
Result<std::vector<std::uint8_t>> image_behind_crc_check(const std::vector<std::uint8_t>& reply,
                                                         std::size_t offset) {
  // The subspan and the two CRC reads need at least offset + 258 bytes in the reply. Callers
  // guarantee this by checking the length first: 260 for offset 2 and 259 for offset 1.
  const auto image = std::span(reply).subspan(offset, PRESET_SIZE);
  // The CRC comes little-endian: for example, 0xB1 then 0x29 gives 0x29B1.
  const auto device_crc = static_cast<std::uint16_t>(reply[offset + PRESET_SIZE] |
                                                     (reply[offset + PRESET_SIZE + 1] << 8));
  const std::uint16_t computed = preset_crc16(image);
  if (device_crc != computed)
    return fail("vps CRC mismatch: device 0x{:04X}, computed 0x{:04X}", device_crc, computed);
  // The image is copied out so that the result does not depend on the reply buffer.
  return std::vector<std::uint8_t>(image.begin(), image.end());
}

}  // namespace

// The slot is read back from byte 1 as the pedal sent it; it is not compared with the slot that
// was asked for.
Result<PresetMeta> preset_meta_read(LinkState& state, std::uint8_t slot) {
  const std::uint8_t payload[] = {slot};
  auto reply =
      checked_exchange(state, message_type::PRESET_META_READ, payload, request_timeout::READ);
  // A failed exchange is passed on unchanged, before any length check.
  if (!reply) return reply.failure();
  const std::vector<std::uint8_t>& bytes = *reply;
  if (bytes.size() < META_REPLY_LEN)
    return fail("PRESET_META_READ response too short: {}", bytes.size());
  PresetMeta meta;
  meta.slot = bytes[1];
  meta.exists = bytes[2] != 0;
  // The name field is bytes 3 to 42; decode_name_field trims the trailing padding from it.
  meta.name = decode_name_field(std::span(bytes).subspan(3, NAME_LEN));
  // The colour is big-endian, unlike the CRC. For example, bytes 0x12 then 0x34 give 0x1234.
  meta.color = static_cast<std::uint16_t>(bytes[43] << 8 | bytes[44]);
  return meta;
}

Result<PresetRead> preset_read(LinkState& state, std::uint8_t slot) {
  const std::uint8_t payload[] = {slot};
  auto reply = checked_exchange(state, message_type::PRESET_READ, payload, request_timeout::READ);
  if (!reply) return reply.failure();
  const std::vector<std::uint8_t>& bytes = *reply;
  if (bytes.size() < PRESET_REPLY_LEN)
    return fail("PRESET_READ response too short: {} < {}", bytes.size(), PRESET_REPLY_LEN);
  // Another slot's record under this one's number would be filed in the wrong place.
  if (bytes[1] != slot)
    return fail("PRESET_READ response for slot {}, asked for {}", bytes[1], slot);
  // The image starts at offset 2 because bytes 0 and 1 come first; the length check above keeps
  // every CRC index in range.
  auto image = image_behind_crc_check(bytes, 2);
  if (!image) return image.failure();
  // The requested slot is used here; it equals bytes[1] after the check above.
  return PresetRead{slot, std::move(image).value()};
}

Result<void> preset_write(LinkState& state, std::uint8_t slot,
                          const std::vector<std::uint8_t>& vps) {
  if (auto size = check_image_size(vps); !size) return size;
  // The payload is the slot byte, the 256 image bytes and 2 CRC bytes: 259 bytes.
  std::vector<std::uint8_t> payload{slot};
  append_image_with_crc(payload, vps);
  auto reply = checked_exchange(state, message_type::PRESET_WRITE, payload, request_timeout::WRITE);
  if (!reply) return reply.failure();
  // Only success matters here; the reply's bytes are not looked at.
  return {};
}

Result<void> preset_recall(LinkState& state, std::uint8_t slot, std::uint8_t footswitch) {
  // This is checked before sending, so an out-of-range footswitch never reaches the pedal.
  if (footswitch > 2) return fail("footswitch must be 0=L / 1=C / 2=R, got {}", footswitch);
  const std::uint8_t payload[] = {slot, footswitch};
  auto reply =
      checked_exchange(state, message_type::PRESET_RECALL, payload, request_timeout::WRITE);
  if (!reply) return reply.failure();
  return {};
}

Result<std::vector<std::uint8_t>> edit_buffer_read(LinkState& state) {
  // The request has an empty payload.
  auto reply = checked_exchange(state, message_type::EDIT_BUFFER_READ, {}, request_timeout::READ);
  if (!reply) return reply.failure();
  if (reply->size() < EDIT_BUFFER_REPLY_LEN)
    return fail("EDIT_BUFFER_READ response too short: {} < {}", reply->size(),
                EDIT_BUFFER_REPLY_LEN);
  // The edit buffer's reply carries one leading byte, so the image starts at offset 1.
  return image_behind_crc_check(*reply, 1);
}

Result<void> edit_buffer_write(LinkState& state, const std::vector<std::uint8_t>& vps) {
  if (auto size = check_image_size(vps); !size) return size;
  std::vector<std::uint8_t> payload;
  // Unlike preset_write, there is no slot byte, so the payload is the 256-byte image plus 2 CRC
  // bytes: 258 bytes.
  append_image_with_crc(payload, vps);
  auto reply =
      checked_exchange(state, message_type::EDIT_BUFFER_WRITE, payload, request_timeout::WRITE);
  if (!reply) return reply.failure();
  return {};
}

Result<BankAssign> bank_assign_read(LinkState& state) {
  auto reply = checked_exchange(state, message_type::BANK_ASSIGN_READ, {}, request_timeout::READ);
  if (!reply) return reply.failure();
  const std::vector<std::uint8_t>& bytes = *reply;
  if (bytes.size() < BANK_REPLY_LEN)
    return fail("BANK_ASSIGN_READ response too short: {}", bytes.size());
  // Byte 1 is the current bank and bytes 2 to 10 are the nine cells; any bytes past index 10 are
  // ignored.
  return BankAssign{bytes[1], std::vector<std::uint8_t>(bytes.begin() + 2, bytes.begin() + 11)};
}

Result<void> bank_assign_write(LinkState& state, std::uint8_t current_bank,
                               const std::vector<std::uint8_t>& assigns) {
  // Exactly nine cells are needed to match the nine that bank_assign_read returns.
  if (assigns.size() != BANK_CELLS) return fail("assigns must be 9 slots, got {}", assigns.size());
  // The payload is the bank byte followed by the nine cells: 10 bytes.
  std::vector<std::uint8_t> payload{current_bank};
  payload.insert(payload.end(), assigns.begin(), assigns.end());
  auto reply =
      checked_exchange(state, message_type::BANK_ASSIGN_WRITE, payload, request_timeout::WRITE);
  if (!reply) return reply.failure();
  return {};
}

}  // namespace vesparo
