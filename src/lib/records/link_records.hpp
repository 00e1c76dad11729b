#pragma once
// Plain value records that the link and the device commands hand to the page,
// as command results or event payloads. Each writes itself as a JSON object with
// its members in the order the page expects.

#include "platform/drive.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesparo {

struct HidDeviceEntry {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> product;
  std::optional<std::string> manufacturer;
  std::optional<std::string> serial_number;
  std::string path;
};

struct DeviceInfo {
  std::uint8_t protocol_version = 0;
  std::uint8_t fw_major = 0;
  std::uint8_t fw_minor = 0;
  std::uint8_t fw_patch = 0;
  std::uint8_t build_flags = 0;
  std::uint16_t product_id = 0;
  std::uint8_t capture_anomalies = 0;
  std::uint8_t axi_canary_trips = 0;
};

struct DeviceStatus {
  std::uint8_t slot = 0;
  std::uint8_t state = 0;
};

struct PresetMeta {
  std::uint8_t slot = 0;
  bool exists = false;
  std::string name;
  std::uint16_t color = 0;  // RGB565
};

struct PresetRead {
  std::uint8_t slot = 0;
  std::vector<std::uint8_t> vps;  // the whole 256-byte preset image
};

struct BankAssign {
  std::uint8_t current_bank = 0;
  std::vector<std::uint8_t> assigns;  // 9 cells
};

struct EchoResult {
  std::uint64_t sent_len = 0;
  std::uint64_t chunk_cnt = 0;
  bool matched = false;
};

// Also the argument record of `param_set`; see lib/commands for its reader.
struct ParamValue {
  std::uint16_t id = 0;
  std::uint8_t value = 0;
};

struct VizFrame {
  std::uint8_t viz_type = 0;
  std::uint8_t engage_level = 0;
  std::uint16_t color = 0;  // RGB565
  std::uint8_t rms = 0;
  std::uint8_t state = 0;
  std::vector<std::int8_t> samples;  // 128 signed samples
};

struct TelemetryFrame {
  std::int8_t lfo1 = 0;
  std::int8_t lfo2 = 0;
  std::uint8_t adsr = 0;
  std::int8_t env = 0;
  std::uint8_t lfo1_phase = 0;
  std::uint8_t lfo2_phase = 0;
};

struct PresetChange {
  std::uint8_t slot = 0;
  std::uint8_t cause = 0;
};

void to_json(nlohmann::ordered_json& json, const HidDeviceEntry& record);
void to_json(nlohmann::ordered_json& json, const DeviceInfo& record);
void to_json(nlohmann::ordered_json& json, const DeviceStatus& record);
void to_json(nlohmann::ordered_json& json, const PresetMeta& record);
void to_json(nlohmann::ordered_json& json, const PresetRead& record);
void to_json(nlohmann::ordered_json& json, const BankAssign& record);
void to_json(nlohmann::ordered_json& json, const EchoResult& record);
void to_json(nlohmann::ordered_json& json, const ParamValue& record);
void to_json(nlohmann::ordered_json& json, const VizFrame& record);
void to_json(nlohmann::ordered_json& json, const TelemetryFrame& record);
void to_json(nlohmann::ordered_json& json, const PresetChange& record);
void to_json(nlohmann::ordered_json& json, const DriveMount& record);

}  // namespace vesparo
