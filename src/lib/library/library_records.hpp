#pragma once
// Records of the preset library and the backups that cross to and from the page. Each
// writes itself as a JSON object with its members in the order the page expects.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vesparo {

// One preset file of the library folder.
struct LibraryEntry {
  std::string file_name;
  std::string path;
  std::vector<std::uint8_t> vps;  // the whole 256-byte preset image
  std::uint64_t modified_ms = 0;  // last write, ms since 1970 UTC; 0 before 1970
};

// One backup folder; its manifest goes to the page unparsed.
struct BackupEntry {
  std::string dir_name;
  std::string path;
  std::string manifest;
  std::uint64_t modified_ms = 0;
};

// One preset file read back from a backup folder.
struct BackupFile {
  std::string file_name;
  std::vector<std::uint8_t> vps;
};

// One preset file the page hands over to be written into a new backup.
struct BackupFileIn {
  std::string file_name;
  std::vector<std::uint8_t> vps;
};

void to_json(nlohmann::ordered_json& json, const LibraryEntry& record);
void to_json(nlohmann::ordered_json& json, const BackupEntry& record);
void to_json(nlohmann::ordered_json& json, const BackupFile& record);
void to_json(nlohmann::ordered_json& json, const BackupFileIn& record);

}  // namespace vesparo
