#pragma once
// Ejection from a simulated pedal: one "eject" request on its control socket, which
// makes the drive leave and the HID device come back.

#include "platform/linux/drive_ejector.hpp"

#include <filesystem>
#include <memory>

namespace vesparo::platform {

std::unique_ptr<VolumeRemover> simulator_remover(const std::filesystem::path& simulator_dir);

}  // namespace vesparo::platform
