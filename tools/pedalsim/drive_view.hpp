#pragma once
// What a Linux host would see of the pedal's mass-storage side: the drive's
// folder, a sysfs tree in the kernel's layout and a mountinfo table. Two other
// disks (a SATA system disk and a USB stick of another make) are always there,
// so a finder has to pick the pedal out rather than take the first disk.

#include "base/result.hpp"

#include <filesystem>

namespace vesparo::pedalsim {

struct DriveView {
  std::filesystem::path dir;

  std::filesystem::path drive() const { return dir / "drive"; }
  std::filesystem::path sys() const { return dir / "sys"; }
  std::filesystem::path mountinfo() const { return dir / "mountinfo"; }

  // The pedal's disk and partition, as the sysfs tree and mountinfo name them.
  static constexpr const char* DISK = "sdb";
  static constexpr const char* PARTITION = "sdb1";
  static constexpr const char* PARTITION_NUMBERS = "8:17";

  // The host without the pedal's drive: sysfs with the other disks only.
  Result<void> show_without_pedal() const;
  // The pedal's drive attached and mounted on drive(); the drive's folders are
  // created where missing, existing files are kept.
  Result<void> show_pedal_mounted() const;
};

}  // namespace vesparo::pedalsim
