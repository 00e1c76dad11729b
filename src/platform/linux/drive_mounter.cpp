/*
 * Tries each unmounted pedal volume in order through the mounter; the first mount or the first
 * failure ends the walk.
 */
#include "platform/linux/drive_mounter.hpp"

namespace vesparo::platform {

Result<bool> mount_pedal_volume(const DriveSources& sources, VolumeMounter& mounter) {
  auto volumes = unmounted_pedal_volumes(sources);
  if (!volumes) return volumes.failure();
  for (const std::string& volume : *volumes) {
    auto mounted = mounter.mount(volume);
    if (!mounted) return mounted.failure();
    // no_file_system moves on to the next volume.
    if (*mounted == MountOutcome::mounted) return true;
  }
  return false;
}

}  // namespace vesparo::platform
