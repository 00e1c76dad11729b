#include "platform/linux/drive_ejector.hpp"

#include "platform/linux/failed_call.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace vesparo::platform {

namespace {

constexpr std::chrono::milliseconds RETRY_PAUSE{100};

// Writes out what is still cached for the volume before it goes; the descriptor is
// closed again at once, since an open one would keep the volume busy.
Result<void> flush_volume(const PedalVolume& volume) {
  int fd = ::open(volume.mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed_call("open " + volume.mount_point.string(), errno);
  int flushed = ::syncfs(fd);
  int error = errno;
  ::close(fd);
  if (flushed != 0) return failed_call("syncfs", error);
  return {};
}

}  // namespace

Result<std::string> eject_volume(const DriveSources& sources, const PedalVolume& volume,
                                 VolumeRemover& remover) {
  if (auto flushed = flush_volume(volume); !flushed) return flushed.failure();

  bool unmounted = false;
  for (int attempt = 0; attempt < UNMOUNT_TRIES && !unmounted; ++attempt) {
    auto outcome = remover.unmount(volume);
    if (!outcome) return outcome.failure();
    unmounted = *outcome == UnmountOutcome::unmounted;
    if (!unmounted) std::this_thread::sleep_for(RETRY_PAUSE);
  }
  if (!unmounted)
    return fail("{} is in use (another program has files open on it)", volume.device_node);

  // A failed power-off still counts when the disk leaves meanwhile; a tree that cannot
  // be read says nothing about the disk and never counts as gone.
  auto powered_off = remover.power_off(volume);
  for (int poll = 0; poll < DEPARTURE_POLLS; ++poll) {
    std::this_thread::sleep_for(RETRY_PAUSE);
    if (disk_has_left(sources, volume.disk_name) == true) return volume.device_node;
  }
  if (!powered_off) return powered_off.failure();
  return volume.device_node;
}

}  // namespace vesparo::platform
