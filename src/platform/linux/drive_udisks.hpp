#pragma once
// Mounting, unmounting and powering off the pedal's drive through udisks2 on the system
// bus, as desktop file managers do it: the user needs no further rights than for that.

#include "base/result.hpp"
#include "platform/linux/drive_ejector.hpp"
#include "platform/linux/drive_mounter.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace vesparo::platform {

// The name udisks2 gives a block device's object: letters and digits as they are, every
// other byte as "_" and two hexadecimal digits.
std::string udisks_block_object_path(std::string_view kernel_name);

// Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set, as everywhere).
Result<std::unique_ptr<VolumeRemover>> connect_udisks();

// Connects to the system bus on its first mount, so that a poll with nothing to mount
// costs no connection.
std::unique_ptr<VolumeMounter> udisks_mounter();

}  // namespace vesparo::platform
