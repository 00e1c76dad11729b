// The finder over sysfs trees and mount tables built for each case.

#include "platform/linux/drive_finder.hpp"
#include "drive_tree.hpp"
#include "pedalsim/simulator.hpp"
#include "platform/drive.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesparo::testing {
namespace {

using platform::find_pedal_volume;

class DriveFinder : public ::testing::Test {
 protected:
  // "" for none, else "device node -> mount point".
  std::string found() {
    auto volume = find_pedal_volume(tree.sources());
    if (!volume) return "error: " + volume.error();
    if (!*volume) return "";
    return (*volume)->device_node + " -> " + (*volume)->mount_point.string();
  }
  std::string at(const fs::path& mount_point) { return " -> " + mount_point.string(); }

  DriveTree tree;
};

TEST_F(DriveFinder, FindsThePedalsMountedPartition) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 1);
  auto media = tree.mount_dir("VESPARO");
  tree.mount(17, media);
  EXPECT_EQ(found(), "/dev/sdb1" + at(media));
}

TEST_F(DriveFinder, PassesOverOtherDrivesToThePedals) {
  // A SATA disk (no USB device above it), a stick of another make, the pedal's
  // product id in upper case, a USB hub between the pedal and the root hub.
  tree.write(tree.sys() /
                 "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/"
                 "sda/dev",
             "8:0\n");
  fs::create_directory_symlink(
      "../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/"
      "0:0:0:0/block/sda",
      tree.sys() / "block/sda");
  tree.mount(0, tree.mount_dir("system"));
  auto stick = tree.usb_device("1-4", "0781", "5567");
  tree.disk(stick, "sdb", 16, 1);
  tree.mount(17, tree.mount_dir("stick"));
  auto hub = tree.usb_device("1-1", "05e3", "0608");
  auto pedal = tree.usb_device("1-1.3", "0483", "572A", hub);
  tree.disk(pedal, "sdc", 32, 1);
  auto media = tree.mount_dir("pedal");
  tree.mount(33, media);
  EXPECT_EQ(found(), "/dev/sdc1" + at(media));
}

TEST_F(DriveFinder, NothingWithoutAMountedPedalVolume) {
  auto stick = tree.usb_device("1-4", "0781", "5567");
  tree.disk(stick, "sdb", 16, 1);
  tree.mount(17, tree.mount_dir("stick"));
  // The pedal in HID mode (another product) and in storage mode but not mounted.
  auto hid_pedal = tree.usb_device("1-3", "0483", "572b");
  tree.disk(hid_pedal, "sdc", 32, 1);
  tree.mount(33, tree.mount_dir("not-storage"));
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdd", 48, 1);
  EXPECT_EQ(found(), "");
  // Only one of the pedal volume's folders mounted elsewhere is not the volume.
  tree.mount_line(49, tree.mount_dir("bound").string(), "/SAMPLE");
  EXPECT_EQ(found(), "");
}

TEST_F(DriveFinder, UnescapesTheMountPoint) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 1);
  auto media = tree.mount_dir("VESPARO drive\tof Anne\\Marie");
  const std::string escaped =
      (tree.root() / "media").string() + R"(/VESPARO\040drive\011of\040Anne\134Marie)";
  tree.mount_line(17, escaped);
  EXPECT_EQ(found(), "/dev/sdb1" + at(media));
}

TEST_F(DriveFinder, TakesTheFirstMountedPartitionInOrder) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 2);
  auto second = tree.mount_dir("second");
  tree.mount(18, second);
  EXPECT_EQ(found(), "/dev/sdb2" + at(second)) << "the first partition is not mounted";
  auto first = tree.mount_dir("first");
  tree.mount(17, first);  // listed after the second one in the table
  EXPECT_EQ(found(), "/dev/sdb1" + at(first));
}

TEST_F(DriveFinder, FindsAVolumeWithoutPartitionTable) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 0);
  auto media = tree.mount_dir("whole");
  tree.mount(16, media);
  EXPECT_EQ(found(), "/dev/sdb" + at(media));
}

TEST_F(DriveFinder, PassesOverDevicesThatVanishDuringTheWalk) {
  // A disk whose link is left dangling, a USB device whose ids went away, a partition
  // whose number went away; the pedal's drive after them is still found.
  fs::create_directory_symlink("../devices/pci0000:00/gone/block/sda", tree.sys() / "block/sda");
  auto leaving = tree.usb_device("1-3", "0483", "572a");
  tree.disk(leaving, "sdb", 16, 1);
  tree.mount(17, tree.mount_dir("leaving"));
  fs::remove(leaving / "idProduct");
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  auto disk = tree.disk(pedal, "sdc", 32, 2);
  fs::remove(disk / "sdc1" / "dev");
  tree.mount(33, tree.mount_dir("vanished-partition"));
  auto media = tree.mount_dir("pedal");
  tree.mount(34, media);
  EXPECT_EQ(found(), "/dev/sdc2" + at(media));
}

TEST_F(DriveFinder, AnUnreadablePedalVolumeEndsTheSearchWithNothing) {
  auto first = tree.usb_device("1-2", "0483", "572a");
  tree.disk(first, "sdb", 16, 1);
  tree.mount(17, tree.root() / "media/never-created");
  auto second = tree.usb_device("1-3", "0483", "572a");
  tree.disk(second, "sdc", 32, 1);
  tree.mount(33, tree.mount_dir("readable"));
  EXPECT_EQ(found(), "");
}

TEST_F(DriveFinder, KernelOrderDecidesBetweenTwoPedals) {
  auto later = tree.usb_device("1-3", "0483", "572a");
  tree.disk(later, "sdaa", 64, 1);
  auto later_media = tree.mount_dir("sdaa");
  tree.mount(65, later_media);
  auto earlier = tree.usb_device("1-2", "0483", "572a");
  tree.disk(earlier, "sdz", 32, 1);
  auto earlier_media = tree.mount_dir("sdz");
  tree.mount(33, earlier_media);
  EXPECT_EQ(found(), "/dev/sdz1" + at(earlier_media));
}

TEST_F(DriveFinder, FailsOnlyWhenTheTreeOrTheTableCannotBeRead) {
  fs::remove(tree.root() / "mountinfo");
  EXPECT_EQ(found(),
            "error: open " + (tree.root() / "mountinfo").string() + " failed (os error 2)");
  tree.write(tree.root() / "mountinfo", "");
  fs::remove_all(tree.sys() / "block");
  EXPECT_EQ(found(), "error: open " + (tree.sys() / "block").string() + " failed (os error 2)");
}

TEST_F(DriveFinder, TellsWhenTheDiskHasLeft) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 1);
  EXPECT_EQ(platform::disk_has_left(tree.sources(), "sdb"), false);
  fs::remove(tree.sys() / "block/sdb");
  EXPECT_EQ(platform::disk_has_left(tree.sources(), "sdb"), true);
  // A tree that cannot be read says nothing about the disk.
  fs::remove_all(tree.sys());
  EXPECT_EQ(platform::disk_has_left(tree.sources(), "sdb"), std::nullopt);
}

// The simulated pedal's own tree, through the product's entry point.
TEST(DriveFinderWithSimulator, FindsTheDriveOnlyInStorageMode) {
  const fs::path dir = make_temporary_folder("vesparo-finder-sim");
  {
    auto simulator = pedalsim::Simulator::start(dir);
    ASSERT_TRUE(simulator) << simulator.error();
    ::setenv("VESPARO_SIMULATOR", dir.c_str(), 1);

    auto none = platform::find_pedal_drive();
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(*none);

    ASSERT_TRUE((*simulator)->enter_storage_mode());
    auto mounted = platform::find_pedal_drive();
    ASSERT_TRUE(mounted) << mounted.error();
    ASSERT_TRUE(*mounted);
    EXPECT_EQ((*mounted)->bsd, "/dev/sdb1");
    EXPECT_EQ(fs::path((*mounted)->mount), fs::absolute(dir / "drive").lexically_normal());
    ::unsetenv("VESPARO_SIMULATOR");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesparo::testing
