#pragma once
// The pedal's unasked messages: which TYPE is what, and their payloads decoded into the
// records the page reads. Each decoder reads fixed positions and ignores what follows.

#include "lib/records/link_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vesparo {

inline constexpr std::uint8_t NOTIFY_PARAM = 0xC0;
inline constexpr std::uint8_t NOTIFY_PRESET_CHANGE = 0xC1;
inline constexpr std::uint8_t NOTIFY_BANK_ASSIGN = 0xC2;
inline constexpr std::uint8_t STREAM_DATA_VIZ = 0xD0;
inline constexpr std::uint8_t STREAM_DATA_TELEMETRY = 0xD2;

inline bool is_reply_type(std::uint8_t type) {
  return type >= 0x81 && type <= 0xBF;
}

// Count n, then n entries of id (u16 LE) and value; none when the bytes end early.
std::optional<std::vector<ParamValue>> parse_param_list(std::span<const std::uint8_t> bytes);

// Payloads are at least one chunk long, so the two bytes are always there.
PresetChange decode_preset_change(std::span<const std::uint8_t> payload);
std::optional<BankAssign> decode_bank_assign(std::span<const std::uint8_t> payload);
std::optional<VizFrame> decode_viz_frame(std::span<const std::uint8_t> payload);
std::optional<TelemetryFrame> decode_telemetry_frame(std::span<const std::uint8_t> payload);

}  // namespace vesparo
