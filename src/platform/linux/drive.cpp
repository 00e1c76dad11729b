#include "platform/drive.hpp"

#include "platform/linux/drive_ejector.hpp"
#include "platform/linux/drive_finder.hpp"
#include "platform/linux/drive_simulator.hpp"
#include "platform/linux/drive_udisks.hpp"

#include <cstdlib>
#include <filesystem>

namespace vesparo::platform {

namespace {

// VESPARO_SIMULATOR=<dir> points the program at a simulated pedal; nothing else here
// knows about it.
std::optional<std::filesystem::path> simulator_dir() {
  const char* dir = std::getenv("VESPARO_SIMULATOR");
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return std::filesystem::path(dir);
}

DriveSources drive_sources() {
  auto simulator = simulator_dir();
  return simulator ? simulated_drive_sources(*simulator) : system_drive_sources();
}

// A drive that nothing mounted is mounted where the system mounts removable drives.
// A refused mount leaves it as it was: not mounted, so not reported.
bool mount_left_volume(const DriveSources& sources) {
  auto mounter = udisks_mounter();
  auto mounted = mount_pedal_volume(sources, *mounter);
  return mounted && *mounted;
}

}  // namespace

Result<std::optional<DriveMount>> find_pedal_drive() {
  const DriveSources sources = drive_sources();
  auto volume = find_pedal_volume(sources);
  if (!volume) return volume.failure();
  // The simulated pedal mounts its own drive.
  if (!*volume && !simulator_dir() && mount_left_volume(sources)) {
    volume = find_pedal_volume(sources);
    if (!volume) return volume.failure();
  }
  if (!*volume) return std::optional<DriveMount>();
  return std::optional<DriveMount>(
      DriveMount{(*volume)->device_node, (*volume)->mount_point.string()});
}

Result<std::optional<std::string>> eject_pedal_drive() {
  const DriveSources sources = drive_sources();
  auto volume = find_pedal_volume(sources);
  if (!volume) return volume.failure();
  if (!*volume) return std::optional<std::string>();

  std::unique_ptr<VolumeRemover> remover;
  if (auto simulator = simulator_dir()) {
    remover = simulator_remover(*simulator);
  } else {
    auto connected = connect_udisks();
    if (!connected) return connected.failure();
    remover = std::move(*connected);
  }
  auto ejected = eject_volume(sources, **volume, *remover);
  if (!ejected) return ejected.failure();
  return std::optional<std::string>(std::move(*ejected));
}

}  // namespace vesparo::platform
