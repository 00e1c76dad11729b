/*
 * Writes each library record as a JSON object, resetting the target to an empty object first so no
 * member of an earlier value survives; ordered_json keeps the members in the order they are set
 * here.
 */
#include "lib/library/library_records.hpp"

namespace vesparo {

void to_json(nlohmann::ordered_json& json, const LibraryEntry& record) {
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["path"] = record.path;
  // The image goes out as nlohmann's usual form of a byte vector, an array of numbers.
  json["vps"] = record.vps;
  json["modified_ms"] = record.modified_ms;
}

void to_json(nlohmann::ordered_json& json, const BackupEntry& record) {
  json = nlohmann::ordered_json::object();
  json["dir_name"] = record.dir_name;
  json["path"] = record.path;
  json["manifest"] = record.manifest;
  json["modified_ms"] = record.modified_ms;
}

void to_json(nlohmann::ordered_json& json, const BackupFile& record) {
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["vps"] = record.vps;
}

void to_json(nlohmann::ordered_json& json, const BackupFileIn& record) {
  json = nlohmann::ordered_json::object();
  json["file_name"] = record.file_name;
  json["vps"] = record.vps;
}

}  // namespace vesparo
