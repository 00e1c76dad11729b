/*
 * Turns each link record into a JSON object for the page, with one to_json overload per record
 * type that nlohmann's json finds by argument lookup when a record is assigned to an ordered_json.
 * Every overload first replaces whatever the target held with an empty object, then sets the
 * members in a fixed sequence. ordered_json keeps insertion order, so that sequence is the member
 * order the page sees. Optional texts pass through text_or_null.
 */
#include "lib/records/link_records.hpp"

namespace vesparo {

namespace {

// An absent text is null on the page, never an empty string.
nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  // An empty optional yields JSON null, while a present but empty string stays "".
  if (!text) return nullptr;
  return *text;
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const HidDeviceEntry& record) {
  // Starting from a fresh object drops any members the target held before, so reusing one json
  // value never carries old fields over.
  json = nlohmann::ordered_json::object();
  json["vendor_id"] = record.vendor_id;
  json["product_id"] = record.product_id;
  json["product"] = text_or_null(record.product);
  json["manufacturer"] = text_or_null(record.manufacturer);
  json["serial_number"] = text_or_null(record.serial_number);
  json["path"] = record.path;
}

void to_json(nlohmann::ordered_json& json, const DeviceInfo& record) {
  json = nlohmann::ordered_json::object();
  json["protocol_version"] = record.protocol_version;
  json["fw_major"] = record.fw_major;
  json["fw_minor"] = record.fw_minor;
  json["fw_patch"] = record.fw_patch;
  json["build_flags"] = record.build_flags;
  json["product_id"] = record.product_id;
  json["capture_anomalies"] = record.capture_anomalies;
  json["axi_canary_trips"] = record.axi_canary_trips;
}

void to_json(nlohmann::ordered_json& json, const DeviceStatus& record) {
  json = nlohmann::ordered_json::object();
  json["slot"] = record.slot;
  json["state"] = record.state;
}

void to_json(nlohmann::ordered_json& json, const PresetMeta& record) {
  json = nlohmann::ordered_json::object();
  json["slot"] = record.slot;
  json["exists"] = record.exists;
  json["name"] = record.name;
  json["color"] = record.color;
}

void to_json(nlohmann::ordered_json& json, const PresetRead& record) {
  json = nlohmann::ordered_json::object();
  json["slot"] = record.slot;
  // The byte vector becomes a JSON array of numbers, one per byte, rather than a string or a
  // binary value.
  json["vps"] = record.vps;
}

void to_json(nlohmann::ordered_json& json, const BankAssign& record) {
  json = nlohmann::ordered_json::object();
  json["current_bank"] = record.current_bank;
  // The cells go out as one array in the vector's order, whatever its length.
  json["assigns"] = record.assigns;
}

void to_json(nlohmann::ordered_json& json, const EchoResult& record) {
  json = nlohmann::ordered_json::object();
  json["sent_len"] = record.sent_len;
  json["chunk_cnt"] = record.chunk_cnt;
  json["matched"] = record.matched;
}

void to_json(nlohmann::ordered_json& json, const ParamValue& record) {
  json = nlohmann::ordered_json::object();
  json["id"] = record.id;
  json["value"] = record.value;
}

void to_json(nlohmann::ordered_json& json, const VizFrame& record) {
  json = nlohmann::ordered_json::object();
  json["viz_type"] = record.viz_type;
  json["engage_level"] = record.engage_level;
  json["color"] = record.color;
  json["rms"] = record.rms;
  json["state"] = record.state;
  // The int8_t samples come out as signed numbers, so -3 stays -3 rather than 253.
  json["samples"] = record.samples;
}

void to_json(nlohmann::ordered_json& json, const TelemetryFrame& record) {
  json = nlohmann::ordered_json::object();
  json["lfo1"] = record.lfo1;
  json["lfo2"] = record.lfo2;
  json["adsr"] = record.adsr;
  json["env"] = record.env;
  json["lfo1_phase"] = record.lfo1_phase;
  json["lfo2_phase"] = record.lfo2_phase;
}

void to_json(nlohmann::ordered_json& json, const PresetChange& record) {
  json = nlohmann::ordered_json::object();
  json["slot"] = record.slot;
  json["cause"] = record.cause;
}

void to_json(nlohmann::ordered_json& json, const DriveMount& record) {
  json = nlohmann::ordered_json::object();
  json["bsd"] = record.bsd;
  json["mount"] = record.mount;
}

}  // namespace vesparo
