#pragma once
// The Linux drive finder: block devices in the kernel's device tree whose USB device is
// the pedal in storage mode, matched to the mount table by device number.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesparo::platform {

// Where the finder looks: the system's own tree and table, or a simulated pedal's copies.
struct DriveSources {
  std::filesystem::path sys;          // the sysfs root
  std::filesystem::path mount_table;  // a file in /proc/self/mountinfo form
};

DriveSources system_drive_sources();
DriveSources simulated_drive_sources(const std::filesystem::path& simulator_dir);

// The pedal's mounted, readable volume.
struct PedalVolume {
  std::string kernel_name;  // "sdb1"
  std::string device_node;  // "/dev/sdb1"
  std::filesystem::path mount_point;
  std::string disk_name;  // "sdb": the disk leaves the tree once the pedal has left
};

// Disks in kernel order (sda, sdb, ..., sdz, sdaa), on each the whole disk and then its
// partitions by number; the first pedal volume that is mounted is taken. When it cannot
// be read the answer is nothing, without looking further. Devices that vanish while
// the tree is walked are passed over. Fails only when the mount table or the list of
// block devices cannot be read.
Result<std::optional<PedalVolume>> find_pedal_volume(const DriveSources& sources);

// The kernel names of the pedal's volumes that could be mounted while none of them is
// mounted: its partitions, or the whole disk when it has none (a volume without a
// partition table). Empty when a pedal volume is mounted or no pedal disk is present.
Result<std::vector<std::string>> unmounted_pedal_volumes(const DriveSources& sources);

// Whether the disk has left the tree: nothing when that cannot be told (the tree
// itself could not be read), which is never taken for gone.
std::optional<bool> disk_has_left(const DriveSources& sources, const std::string& disk_name);

}  // namespace vesparo::platform
