#pragma once
// Ejecting the pedal's volume once it has been found: flush, unmount, power off, then
// wait for the disk to leave. How the volume is unmounted and powered off is the
// remover's concern (udisks2 on a real system, the simulated pedal in tests).

#include "base/result.hpp"
#include "platform/linux/drive_finder.hpp"

#include <string>

namespace vesparo::platform {

enum class UnmountOutcome { unmounted, busy };

class VolumeRemover {
 public:
  virtual ~VolumeRemover() = default;
  // `busy` when another program has files open on the volume; a failure for anything else.
  virtual Result<UnmountOutcome> unmount(const PedalVolume& volume) = 0;
  // Powers the drive off so that the pedal leaves storage mode.
  virtual Result<void> power_off(const PedalVolume& volume) = 0;
};

inline constexpr int UNMOUNT_TRIES = 10;
inline constexpr int DEPARTURE_POLLS = 10;

// Answers the volume's device node once it is ejected, or the first failure's text.
Result<std::string> eject_volume(const DriveSources& sources, const PedalVolume& volume,
                                 VolumeRemover& remover);

}  // namespace vesparo::platform
