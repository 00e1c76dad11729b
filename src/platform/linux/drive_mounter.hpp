#pragma once
// Mounting the pedal's volume when the system left it unmounted: without a desktop
// automounter nothing mounts a plugged-in drive, and storage mode would never find it.

#include "base/result.hpp"
#include "platform/linux/drive_finder.hpp"

#include <filesystem>
#include <string>

namespace vesparo::platform {

enum class MountOutcome { mounted, no_file_system };

class VolumeMounter {
 public:
  virtual ~VolumeMounter() = default;
  // Mounts the volume with this kernel name where the system mounts removable drives;
  // `no_file_system` when it holds none (a partition table, an empty disk).
  virtual Result<MountOutcome> mount(const std::string& kernel_name) = 0;
};

// Mounts the first of the pedal's unmounted volumes that holds a file system. True
// when one was mounted, false when there was nothing to mount; the first failure's text
// otherwise.
Result<bool> mount_pedal_volume(const DriveSources& sources, VolumeMounter& mounter);

}  // namespace vesparo::platform
