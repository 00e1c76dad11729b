#pragma once
// A temporary sysfs tree and mount table in the kernel's layout, built case by case.

#include "platform/linux/drive_finder.hpp"
#include "support/file_bytes.hpp"
#include "support/temporary_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::testing {

class DriveTree {
 public:
  DriveTree() : root_(make_temporary_folder("vesparo-drive-tree")) {
    fs::create_directories(sys() / "block");
    write(root_ / "mountinfo", "");
    // The root hub is a USB device too; the pedal is recognised by the disk's own one.
    write_usb_ids(sys() / BUS, "1d6b", "0002");
  }
  ~DriveTree() { fs::remove_all(root_); }
  DriveTree(const DriveTree&) = delete;
  DriveTree& operator=(const DriveTree&) = delete;

  static constexpr const char* BUS = "devices/pci0000:00/0000:00:14.0/usb1";

  fs::path root() const { return root_; }
  fs::path sys() const { return root_ / "sys"; }
  platform::DriveSources sources() const { return {sys(), root_ / "mountinfo"}; }

  // A USB device on the bus, e.g. port "1-2", with the ids as the kernel writes them.
  fs::path usb_device(const std::string& port, const std::string& vendor,
                      const std::string& product, const fs::path& parent = {}) {
    const fs::path dir = (parent.empty() ? sys() / BUS : parent) / port;
    write_usb_ids(dir, vendor, product);
    return dir;
  }

  // A disk behind the device's mass-storage interface, with block/NAME linking to it.
  // Partitions are named NAME1, NAME2... with the minors following the disk's.
  fs::path disk(const fs::path& usb_device, const std::string& name, unsigned minor,
                int partitions) {
    const std::string port = usb_device.filename().string();
    const fs::path dir = usb_device / (port + ":1.0") / "host6/target6:0:0/6:0:0:0/block" / name;
    write(dir / "dev", fmt::format("8:{}\n", minor));
    for (int n = 1; n <= partitions; ++n) {
      write(dir / fmt::format("{}{}", name, n) / "dev", fmt::format("8:{}\n", minor + n));
      write(dir / fmt::format("{}{}", name, n) / "partition", fmt::format("{}\n", n));
    }
    fs::create_directory_symlink(fs::relative(dir, sys() / "block"), sys() / "block" / name);
    return dir;
  }

  // A folder that a volume is mounted on (any name, blanks and backslashes included).
  fs::path mount_dir(const std::string& name) {
    const fs::path dir = root_ / "media" / name;
    fs::create_directories(dir);
    return dir;
  }

  // Appends a mount table line; `mount_point` in the escaped form the kernel writes.
  void mount_line(unsigned minor, const std::string& escaped_mount_point,
                  const std::string& root = "/") {
    std::ofstream out(root_ / "mountinfo", std::ios::app);
    out << fmt::format(
        "{} 25 8:{} {} {} rw,nosuid,nodev,relatime shared:95 - vfat /dev/x rw,uid=1000\n",
        40 + lines_++, minor, root, escaped_mount_point);
  }
  void mount(unsigned minor, const fs::path& mount_point) {
    mount_line(minor, mount_point.string());
  }

  static void write(const fs::path& file, const std::string& text) { write_text(file, text); }

 private:
  static void write_usb_ids(const fs::path& dir, const std::string& vendor,
                            const std::string& product) {
    write(dir / "idVendor", vendor + "\n");
    write(dir / "idProduct", product + "\n");
  }

  fs::path root_;
  int lines_ = 0;
};

}  // namespace vesparo::testing
