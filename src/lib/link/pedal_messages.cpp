/*
 * Decodes the payloads of the pedal's unasked messages from fixed byte positions, refusing those
 * too short to hold their fields.
 */
#include "lib/link/pedal_messages.hpp"

namespace vesparo {

std::optional<std::vector<ParamValue>> parse_param_list(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::size_t count = bytes[0];
  // Each entry takes three bytes after the count: a count of 2 needs at least 7 bytes, and the id
  // bytes 0x34 0x12 give id 0x1234.
  if (bytes.size() < 1 + 3 * count) return std::nullopt;
  std::vector<ParamValue> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 1 + 3 * i;
    values.push_back(
        ParamValue{static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)), bytes[at + 2]});
  }
  return values;
}

PresetChange decode_preset_change(std::span<const std::uint8_t> payload) {
  // A missing byte reads as 0 rather than failing.
  return PresetChange{payload.size() > 0 ? payload[0] : std::uint8_t{0},
                      payload.size() > 1 ? payload[1] : std::uint8_t{0}};
}

std::optional<BankAssign> decode_bank_assign(std::span<const std::uint8_t> payload) {
  if (payload.size() < 10) return std::nullopt;
  // The first byte, then the nine bytes at positions 1 to 9.
  return BankAssign{payload[0],
                    std::vector<std::uint8_t>(payload.begin() + 1, payload.begin() + 10)};
}

std::optional<VizFrame> decode_viz_frame(std::span<const std::uint8_t> payload) {
  // Six header bytes and 128 signed samples make up the 134 required.
  if (payload.size() < 134) return std::nullopt;
  VizFrame frame;
  frame.viz_type = payload[0];
  frame.engage_level = payload[1];
  frame.color = static_cast<std::uint16_t>((payload[2] << 8) | payload[3]);  // high byte first
  frame.rms = payload[4];
  frame.state = payload[5];
  frame.samples.reserve(128);
  for (std::size_t i = 6; i < 134; ++i)
    frame.samples.push_back(static_cast<std::int8_t>(payload[i]));
  return frame;
}

std::optional<TelemetryFrame> decode_telemetry_frame(std::span<const std::uint8_t> payload) {
  if (payload.size() < 6) return std::nullopt;
  // Bytes 0, 1 and 3 are read as signed, the others as unsigned.
  return TelemetryFrame{static_cast<std::int8_t>(payload[0]),
                        static_cast<std::int8_t>(payload[1]),
                        payload[2],
                        static_cast<std::int8_t>(payload[3]),
                        payload[4],
                        payload[5]};
}

}  // namespace vesparo
