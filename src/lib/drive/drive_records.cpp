/*
 * Writes the drive and library records as JSON objects. A missing optional and a non-finite float
 * both become null. ordered_json keeps insertion order, so the order of the assignments in each
 * to_json is the order of the keys.
 */
#include "lib/drive/drive_records.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace vesparo {

namespace {

// An empty optional becomes null; otherwise the value is converted through its own JSON
// conversion.
template <typename T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  if (!value) return nullptr;
  return nlohmann::ordered_json(*value);
}

}  // namespace

nlohmann::ordered_json float_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  // The JSON writer prints doubles; going through the float's own shortest text keeps
  // 77.78f from coming out as 77.77999877929688.
  // from_chars, unlike strtod, ignores the user's locale (the window sets it from the
  // environment), so a decimal comma locale cannot cut 77.78 to 77.
  const std::string shortest = fmt::format("{}", value);
  // The plain widening stays as the value if from_chars cannot parse the text.
  double widened = value;
  // The text "77.78" parses to the double nearest 77.78, which the JSON writer then prints as
  // 77.78.
  std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
  return widened;
}

void to_json(nlohmann::ordered_json& json, const WavInfo& record) {
  // Resetting to an empty object means a reused json value holds only these keys.
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["size"] = record.size;
  json["channels"] = record.channels;
  json["sample_rate"] = record.sample_rate;
  json["bits"] = record.bits;
  json["frames"] = record.frames;
  // icmt is null when the file has no such text.
  json["icmt"] = optional_json(record.icmt);
  json["valid"] = record.valid;
  json["detail"] = record.detail;
}

void to_json(nlohmann::ordered_json& json, const StorageSlot& record) {
  json = nlohmann::ordered_json::object();
  json["kind"] = record.kind;
  json["slot"] = record.slot;
  json["wav"] = optional_json(record.wav);
  json["extra_files"] = record.extra_files;
}

void to_json(nlohmann::ordered_json& json, const LocalWavEntry& record) {
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["path"] = record.path;
  json["size"] = record.size;
  json["modified_ms"] = record.modified_ms;
  json["channels"] = record.channels;
  json["sample_rate"] = record.sample_rate;
  json["bits"] = record.bits;
  json["frames"] = record.frames;
  json["importable"] = record.importable;
  json["note"] = record.note;
  // f0 goes through float_json, so a NaN becomes null and 261.63f is printed as 261.63.
  json["f0"] = record.f0 ? float_json(*record.f0) : nullptr;
  json["converted"] = record.converted;
}

void to_json(nlohmann::ordered_json& json, const FirmwareFile& record) {
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["path"] = record.path;
  json["size"] = record.size;
  json["valid"] = record.valid;
  json["detail"] = record.detail;
}

void to_json(nlohmann::ordered_json& json, const DropItem& record) {
  json = nlohmann::ordered_json::object();
  json["path"] = record.path;
  json["kind"] = record.kind;
}

void to_json(nlohmann::ordered_json& json, const DropResult& record) {
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["kind"] = record.kind;
  json["ok"] = record.ok;
  // saved is null when no copy was written.
  json["saved"] = optional_json(record.saved);
  json["note"] = record.note;
}

void to_json(nlohmann::ordered_json& json, const ProgressEvent& record) {
  json = nlohmann::ordered_json::object();
  json["phase"] = record.phase;
  json["done"] = record.done;
  json["total"] = record.total;
}

}  // namespace vesparo
