#pragma once
// Finding and ejecting the pedal's drive while the pedal is in storage mode.

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vesparo {

// `bsd` is the volume's device node (e.g. /dev/sdb1), `mount` its mount point.
struct DriveMount {
  std::string bsd;
  std::string mount;
};

}  // namespace vesparo

namespace vesparo::platform {

// The pedal's USB identity in storage mode.
inline constexpr std::uint16_t MSC_VENDOR_ID = 0x0483;
inline constexpr std::uint16_t MSC_PRODUCT_ID = 0x572A;

// Where the pedal's drive is mounted, searched afresh on every call. A pedal volume
// that nothing has mounted is mounted first, as a desktop would on plugging it in.
// Nothing when no pedal drive is mounted (or it could not be), or when its volume is
// mounted but cannot be read.
Result<std::optional<DriveMount>> find_pedal_drive();

// Flushes, unmounts and ejects the pedal's drive so the pedal can come back as a HID
// device. Answers the ejected drive's `bsd`, or nothing when no pedal drive was mounted.
// Blocks for up to about two seconds of retries besides the system's own work; callers
// serialise it with every other write to the drive.
Result<std::optional<std::string>> eject_pedal_drive();

}  // namespace vesparo::platform
