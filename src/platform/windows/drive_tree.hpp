#pragma once
// Which drive letter is the pedal's, decided over what the device tree answers, so the
// decision can be tried on a tree given as data. Win32DeviceTree asks the system.

#include "base/result.hpp"
#include "platform/drive.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::platform {

// A member of the disk interface set: its device number (nothing when it could not be
// opened or asked) and its parent's device ID (nothing when the configuration manager
// could not tell).
struct DiskNode {
  std::optional<std::uint32_t> device_number;
  std::optional<std::wstring> parent_id;
};

class DeviceTree {
 public:
  virtual ~DeviceTree() = default;
  // The GetLogicalDrives mask, or its failure.
  virtual Result<std::uint32_t> logical_drives() = 0;
  virtual bool is_removable(char letter) = 0;
  // The device number of the letter's volume; nothing when it cannot be opened or asked.
  virtual std::optional<std::uint32_t> volume_device_number(char letter) = 0;
  // The disk interface set as it is now, in its own order; fails when it cannot be built.
  virtual Result<std::vector<DiskNode>> disks() = 0;
  virtual bool volume_is_readable(char letter) = 0;
};

// Whether a device ID is the pedal's USB device: "USB\" first and the pedal's
// "VID_{:04X}&PID_{:04X}" anywhere, letter case aside.
bool names_pedal(std::wstring_view device_id);

// Letters A to Z in order: a removable volume whose disk (the first member with the
// volume's device number) hangs directly under the pedal's USB device is the pedal's.
// When that volume cannot be read the answer is nothing, without looking further.
Result<std::optional<DriveMount>> find_pedal_drive_in(DeviceTree& tree);

}  // namespace vesparo::platform
