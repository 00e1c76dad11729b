// Ejection through a stand-in udisks2 on a private bus, and through the simulated pedal.

#include "platform/linux/drive_ejector.hpp"
#include "drive_tree.hpp"
#include "fake_udisks.hpp"
#include "pedalsim/simulator.hpp"
#include "platform/drive.hpp"
#include "platform/linux/drive_udisks.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesparo::testing {
namespace {

// The calls the fake udisks2 records, each written as method name and object path.
const std::string UNMOUNT = "Unmount /org/freedesktop/UDisks2/block_devices/sdb1";
const std::string POWER_OFF = "PowerOff /org/freedesktop/UDisks2/drives/VESPARO_Drive_0001";

// Each case starts from a tree with the pedal's USB device and disk sdb with one partition. The
// mount of minor 17 is that partition, sdb1.
class UdisksEjection : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pedal = tree.usb_device("1-2", "0483", "572a");
    tree.disk(pedal, "sdb", 16, 1);
    tree.mount(17, tree.mount_dir("VESPARO"));
  }
  // Unsetting the variable stops later tests from reaching this fake bus.
  void TearDown() override { ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

  // Finds the pedal's volume in the tree and ejects it through the fake.
  Result<std::string> eject(const FakeUdisks& udisks) {
    // An empty address means the fake's bus never came up.
    if (udisks.address().empty()) return fail("the fake udisks2 did not start");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", udisks.address().c_str(), 1);
    // find_pedal_volume gives a Result of an optional. The outer check catches a read failure, and
    // the inner check catches a tree with no pedal volume.
    auto volume = platform::find_pedal_volume(tree.sources());
    if (!volume) return volume.failure();
    if (!*volume) return fail("no pedal volume in the tree");
    auto remover = platform::connect_udisks();
    if (!remover) return remover.failure();
    return platform::eject_volume(tree.sources(), **volume, **remover);
  }

  // The path the fake removes on power-off, so that the disk then appears to have left the tree.
  std::string disk_link() const { return (tree.sys() / "block/sdb").string(); }

  DriveTree tree;
};

TEST_F(UdisksEjection, UnmountsPowersOffAndWaitsForTheDiskToLeave) {
  FakeUdisks udisks({"--remove-on-power-off", disk_link()});
  auto ejected = eject(udisks);
  ASSERT_TRUE(ejected) << ejected.error();
  EXPECT_EQ(*ejected, "/dev/sdb1");
  EXPECT_EQ(udisks.calls(), (std::vector<std::string>{UNMOUNT, POWER_OFF}));
}

// Busy twice and then ok gives three unmount calls before the power-off.
TEST_F(UdisksEjection, RetriesABusyVolumeUntilItIsFree) {
  FakeUdisks udisks(
      {"--unmount", "DeviceBusy,DeviceBusy,ok", "--remove-on-power-off", disk_link()});
  auto ejected = eject(udisks);
  ASSERT_TRUE(ejected) << ejected.error();
  EXPECT_EQ(udisks.calls(), (std::vector<std::string>{UNMOUNT, UNMOUNT, UNMOUNT, POWER_OFF}));
}

// A volume that is always busy is tried UNMOUNT_TRIES times, and no power-off follows.
TEST_F(UdisksEjection, AVolumeBusyTenTimesIsInUseAndStaysMounted) {
  FakeUdisks udisks({"--unmount", "DeviceBusy"});
  auto ejected = eject(udisks);
  ASSERT_FALSE(ejected);
  EXPECT_EQ(ejected.error(), "/dev/sdb1 is in use (another program has files open on it)");
  EXPECT_EQ(udisks.calls(), std::vector<std::string>(platform::UNMOUNT_TRIES, UNMOUNT));
}

// NotAuthorized is not retried: a single unmount call, and the error names the failed method.
TEST_F(UdisksEjection, ARefusedUnmountIsReportedAtOnceNotAsInUse) {
  FakeUdisks udisks({"--unmount", "NotAuthorized"});
  auto ejected = eject(udisks);
  ASSERT_FALSE(ejected);
  EXPECT_EQ(ejected.error(), "Filesystem.Unmount failed (os error 1)");
  EXPECT_EQ(udisks.calls(), (std::vector<std::string>{UNMOUNT}));
}

// The power-off reports failure, but the disk leaves anyway, so the ejection counts as done.
TEST_F(UdisksEjection, AFailedPowerOffCountsWhenTheDiskLeavesAnyway) {
  FakeUdisks udisks({"--power-off", "Failed", "--remove-on-power-off", disk_link()});
  auto ejected = eject(udisks);
  ASSERT_TRUE(ejected) << ejected.error();
  EXPECT_EQ(*ejected, "/dev/sdb1");
}

TEST_F(UdisksEjection, ADiskThatNeverLeavesKeepsThePowerOffFailure) {
  FakeUdisks udisks({"--power-off", "Failed"});
  auto ejected = eject(udisks);
  ASSERT_FALSE(ejected);
  EXPECT_EQ(ejected.error(), "Drive.PowerOff failed (os error 5)");
  EXPECT_EQ(udisks.calls(), (std::vector<std::string>{UNMOUNT, POWER_OFF}));
}

// Here the fake removes the whole sys tree on power-off. A tree that cannot be read gives no
// answer on whether the disk left, so the power-off failure stands.
TEST_F(UdisksEjection, ATreeThatCannotBeReadIsNotTakenForTheDiskGone) {
  FakeUdisks udisks({"--power-off", "Failed", "--remove-on-power-off", tree.sys().string()});
  auto ejected = eject(udisks);
  ASSERT_FALSE(ejected);
  EXPECT_EQ(ejected.error(), "Drive.PowerOff failed (os error 5)");
}

TEST(UdisksConnection, ABusThatCannotBeReachedIsAnError) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  auto remover = platform::connect_udisks();
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_FALSE(remover);
  EXPECT_EQ(remover.error(), "sd_bus_open_system failed (os error 2)");
}

// Characters outside the allowed set become an underscore followed by two hex digits, so "dm-0"
// becomes "dm_2d0".
TEST(UdisksObjectPath, EscapesAsUdisksDoes) {
  EXPECT_EQ(platform::udisks_block_object_path("sdb1"),
            "/org/freedesktop/UDisks2/block_devices/sdb1");
  EXPECT_EQ(platform::udisks_block_object_path("dm-0"),
            "/org/freedesktop/UDisks2/block_devices/dm_2d0");
}

// The product's entry point with the simulated pedal: the "eject" request, then the
// drive leaves and the HID device comes back.
TEST(SimulatorEjection, EjectsTheDriveAndBringsTheHidDeviceBack) {
  const fs::path dir = make_temporary_folder("vesparo-eject-sim");
  {
    auto simulator = pedalsim::Simulator::start(dir);
    ASSERT_TRUE(simulator) << simulator.error();
    ::setenv("VESPARO_SIMULATOR", dir.c_str(), 1);

    // Before storage mode there is no drive, and eject succeeds with an empty optional.
    auto nothing = platform::eject_pedal_drive();
    ASSERT_TRUE(nothing) << nothing.error();
    EXPECT_FALSE(*nothing) << "no drive: nothing to eject";

    ASSERT_TRUE((*simulator)->enter_storage_mode());
    // In storage mode the HID socket is gone. A successful eject brings it back, and the finder no
    // longer sees the drive.
    EXPECT_FALSE(fs::exists(dir / "hid.sock"));
    auto ejected = platform::eject_pedal_drive();
    ASSERT_TRUE(ejected) << ejected.error();
    EXPECT_EQ(*ejected, std::optional<std::string>("/dev/sdb1"));
    EXPECT_TRUE(fs::exists(dir / "hid.sock"));
    auto after = platform::find_pedal_drive();
    ASSERT_TRUE(after) << after.error();
    EXPECT_FALSE(*after);
    ::unsetenv("VESPARO_SIMULATOR");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesparo::testing
