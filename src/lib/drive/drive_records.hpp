#pragma once
// Records of the pedal's drive, the local sample, table and firmware folders and the
// dropped-file import that cross to and from the page. Each writes itself as a JSON
// object with its members in the order the page expects.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesparo {

// The slot's file and what the pedal will make of it.
struct WavInfo {
  std::string file_name;
  std::uint64_t size = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits = 0;
  std::uint64_t frames = 0;
  std::optional<std::string> icmt;
  bool valid = false;
  std::string detail;
};

// One of the ten sample or table slots on the drive.
struct StorageSlot {
  std::string kind;
  std::uint8_t slot = 0;
  std::optional<WavInfo> wav;
  std::vector<std::string> extra_files;  // the slot folder's other WAV files
};

// One WAV file of the local samples or tables folder, with the verdict of a trial
// conversion for its kind.
struct LocalWavEntry {
  std::string file_name;
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t modified_ms = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits = 0;
  std::uint64_t frames = 0;
  bool importable = false;
  std::string note;
  std::optional<float> f0;
  bool converted = false;
};

// One firmware image file, on the drive or in the local firmware folder.
struct FirmwareFile {
  std::string file_name;
  std::string path;
  std::uint64_t size = 0;
  bool valid = false;
  std::string detail;
};

// One file dropped onto the window, and the kind the page sorted it into.
struct DropItem {
  std::string path;
  std::string kind;
};

struct DropResult {
  std::string file_name;
  std::string kind;
  bool ok = false;
  std::optional<std::string> saved;  // the copy's file name, when one was written
  std::string note;
};

// The payload of "storage://progress".
struct ProgressEvent {
  std::string phase;  // "write" or "verify"
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

void to_json(nlohmann::ordered_json& json, const WavInfo& record);
void to_json(nlohmann::ordered_json& json, const StorageSlot& record);
void to_json(nlohmann::ordered_json& json, const LocalWavEntry& record);
void to_json(nlohmann::ordered_json& json, const FirmwareFile& record);
void to_json(nlohmann::ordered_json& json, const DropItem& record);
void to_json(nlohmann::ordered_json& json, const DropResult& record);
void to_json(nlohmann::ordered_json& json, const ProgressEvent& record);

// A 32-bit float as the shortest decimal that reads back as the same float, and null
// when it is not finite.
nlohmann::ordered_json float_json(float value);

}  // namespace vesparo
