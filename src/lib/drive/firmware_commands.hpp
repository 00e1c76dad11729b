#pragma once
// Firmware images: those on the pedal's drive and in the local firmware folder, placing
// one on the drive for the pedal to apply at its next start, and removing them.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/drive/drive_records.hpp"
#include "lib/drive/verified_write.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

// The image files in the drive's Firmware folder (created when missing), by path.
Result<std::vector<FirmwareFile>> storage_fw_status();

// The image files of the local firmware folder, without "._" files, by name.
Result<std::vector<FirmwareFile>> storage_fw_local_list(const AppHandle& app);

// Checks the library file `path` and places it as the drive's only image, through a
// verified write. Answers "{} — {}, verified ✓".
Result<std::string> storage_fw_install(const AppHandle& app, const std::string& path);
Result<std::string> install_firmware(const AppHandle& app, const std::string& path,
                                     const DriveFileAccess& files);

// Deletes every image file from the drive's Firmware folder; answers their names.
Result<std::vector<std::string>> storage_fw_clear();

// Shows the local firmware folder in the file manager; answers its path.
Result<std::string> storage_fw_local_reveal(const AppHandle& app);

// Whether the pedal's loader reads an image of this name: a ".bin" file (any case)
// whose name does not begin with "._".
bool is_loadable_firmware_name(std::string_view file_name);

}  // namespace vesparo
