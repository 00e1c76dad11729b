#pragma once
// The kernel's mount table in its /proc/self/mountinfo form.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::platform {

// A block device's number, as the kernel writes it: "major:minor".
struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  friend bool operator==(const DeviceNumber&, const DeviceNumber&) = default;
};

// Reads "8:17" (surrounding blanks and a final newline allowed); nothing for anything else.
std::optional<DeviceNumber> parse_device_number(std::string_view text);

struct MountEntry {
  DeviceNumber device;
  std::string root;  // the folder of the file system that is mounted; "/" for all of it
  std::string mount_point;
  std::string source;
};

// Undoes the kernel's octal escapes ("\040" for a blank; tabs, newlines and
// backslashes likewise); anything else stays as it is.
std::string unescape_mount_field(std::string_view field);

// One entry per well-formed line, in the table's order; other lines are skipped.
std::vector<MountEntry> parse_mount_table(std::string_view text);

// Fails with "open {} failed (os error {})" when the table cannot be read.
Result<std::vector<MountEntry>> read_mount_table(const std::filesystem::path& file);

}  // namespace vesparo::platform
