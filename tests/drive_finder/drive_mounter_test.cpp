// A pedal drive that nothing mounted is mounted through a stand-in udisks2 on a private
// bus, and the finder then finds it.

#include "platform/linux/drive_mounter.hpp"
#include "drive_tree.hpp"
#include "fake_udisks.hpp"
#include "platform/linux/drive_udisks.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesparo::testing {
namespace {

// Prefix of the udisks2 object path for a block device; each expected call line joins it to the
// kernel's block name, as in BLOCKS + "sdb1".
const std::string BLOCKS = "/org/freedesktop/UDisks2/block_devices/";

class UdisksMount : public ::testing::Test {
 protected:
  // Clears the bus address after each test, so nothing later in the run is pointed at a private
  // bus that went away with its FakeUdisks.
  void TearDown() override { ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

  // The fake appends this mount table line when it mounts, as the kernel would.
  std::vector<std::string> fake_options(unsigned minor, const fs::path& mount_point,
                                        const std::string& escaped) {
    // The mount line must carry the device number 8:minor of the block the fake mounts, or the
    // finder cannot tie it to a partition: a disk made at minor 16 gives sdb1 17, sdb2 18, and the
    // whole disk 16. The mount point is passed twice, once plain for where the fake mounts and
    // once escaped as it will stand in the table.
    return {
        "--mount-table",
        (tree.root() / "mountinfo").string(),
        "--mount-line",
        fmt::format("90 25 8:{} / {} rw,nosuid,nodev shared:95 - vfat /dev/x rw", minor, escaped),
        "--mount-point",
        mount_point.string()};
  }

  // A fake that failed to start is reported as such here, rather than as a later bus error.
  Result<bool> mount(const FakeUdisks& udisks) {
    if (udisks.address().empty()) return fail("the fake udisks2 did not start");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", udisks.address().c_str(), 1);
    // The bus address is set before the mounter is made and used, so the mount request goes to the
    // fake's private bus and never to the host's udisks2.
    auto mounter = platform::udisks_mounter();
    // True means a mount was asked for and made, false that nothing needed mounting, and an error
    // that the request failed.
    return platform::mount_pedal_volume(tree.sources(), *mounter);
  }

  // Flattens the finder's answer into one comparable string: empty for no pedal volume, "error:
  // ..." for a failure, otherwise "device -> mount point".
  std::string found() {
    auto volume = platform::find_pedal_volume(tree.sources());
    if (!volume) return "error: " + volume.error();
    if (!*volume) return "";
    return (*volume)->device_node + " -> " + (*volume)->mount_point.string();
  }

  // gtest builds a new fixture for each test, so each test starts from its own empty tree and
  // mount table.
  DriveTree tree;
};

// A disk at minor 16 with one partition puts sdb1 at 8:17, which is why the fake's mount line is
// given 17.
TEST_F(UdisksMount, MountsTheUnmountedPartitionQuietlyAndTheFinderThenFindsIt) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 1);
  // Blanks and letters beyond ASCII, escaped in the mount table as the kernel does.
  const fs::path media = tree.mount_dir("VESPARO ドライブ");
  // Only the blank becomes \040 in the kernel's escaped form, while the non-ASCII letters stay as
  // raw bytes; the finder has to undo the escape to arrive at `media`.
  const std::string escaped = (tree.root() / "media/VESPARO\\040ドライブ").string();
  FakeUdisks udisks(fake_options(17, media, escaped));
  // Before the mount the finder sees nothing, so the later find can only come from the line the
  // fake appends.
  ASSERT_EQ(found(), "");

  auto mounted = mount(udisks);
  ASSERT_TRUE(mounted) << mounted.error();
  EXPECT_TRUE(*mounted);
  // Exactly one call is logged, and it carries auth.no_user_interaction, so udisks2 is told not to
  // prompt anyone.
  EXPECT_EQ(udisks.calls(),
            (std::vector<std::string>{"Mount " + BLOCKS + "sdb1 auth.no_user_interaction"}));
  EXPECT_EQ(found(), "/dev/sdb1 -> " + media.string());
}

// Two partitions give sdb1 at 17 and sdb2 at 18; with --block sdb2 the fake serves only sdb2, so
// its mount line uses 18.
TEST_F(UdisksMount, TriesEachPartitionUntilOneHoldsAFileSystem) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 2);
  const fs::path media = tree.mount_dir("VESPARO");
  auto options = fake_options(18, media, media.string());
  options.insert(options.end(), {"--block", "sdb2"});
  FakeUdisks udisks(options);

  auto mounted = mount(udisks);
  ASSERT_TRUE(mounted) << mounted.error();
  EXPECT_TRUE(*mounted);
  // sdb1 has no file system, so udisks2 serves no Mount for it and logs nothing.
  EXPECT_EQ(udisks.calls(),
            (std::vector<std::string>{"Mount " + BLOCKS + "sdb2 auth.no_user_interaction"}));
  EXPECT_EQ(found(), "/dev/sdb2 -> " + media.string());
}

// With no partitions there is no sdbN, so the disk's own node sdb and its number 8:16 are what is
// mounted.
TEST_F(UdisksMount, MountsAWholeDiskWithoutPartitionTable) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 0);
  const fs::path media = tree.mount_dir("VESPARO");
  auto options = fake_options(16, media, media.string());
  options.insert(options.end(), {"--block", "sdb"});
  FakeUdisks udisks(options);

  auto mounted = mount(udisks);
  ASSERT_TRUE(mounted) << mounted.error();
  EXPECT_EQ(udisks.calls(),
            (std::vector<std::string>{"Mount " + BLOCKS + "sdb auth.no_user_interaction"}));
  EXPECT_EQ(found(), "/dev/sdb -> " + media.string());
}

// In both cases mounting must return false and the fake must log no call at all.
TEST_F(UdisksMount, AsksNothingWhenThePedalIsMountedOrAbsent) {
  struct Case {
    const char* name;
    const char* vendor;
    const char* product;
    bool mounted;
  };
  for (const Case& c : {Case{"already mounted", "0483", "572a", true},
                        Case{"another make's stick", "0781", "5567", false}}) {
    SCOPED_TRACE(c.name);
    // Each case builds its own tree, because the fixture's tree cannot be emptied and the cases
    // must not see each other's disks or mount lines.
    DriveTree fresh;
    auto device = fresh.usb_device("1-2", c.vendor, c.product);
    fresh.disk(device, "sdb", 16, 1);
    // A line for 8:17 marks sdb1 as mounted already.
    if (c.mounted) fresh.mount(17, fresh.mount_dir("VESPARO"));
    // The fake only has to serve a bus and keep a log here, so it takes no options of its own.
    FakeUdisks udisks({});
    ASSERT_FALSE(udisks.address().empty());
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", udisks.address().c_str(), 1);
    auto mounter = platform::udisks_mounter();
    auto mounted = platform::mount_pedal_volume(fresh.sources(), *mounter);
    ASSERT_TRUE(mounted) << mounted.error();
    EXPECT_FALSE(*mounted);
    EXPECT_TRUE(udisks.calls().empty());
  }
}

// With --mount NotAuthorized the fake refuses the Mount call, and the mounter must pass that on as
// an error.
TEST_F(UdisksMount, ARefusedMountIsReportedAndLeavesTheDriveUnmounted) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 1);
  const fs::path media = tree.mount_dir("VESPARO");
  auto options = fake_options(17, media, media.string());
  options.insert(options.end(), {"--mount", "NotAuthorized"});
  FakeUdisks udisks(options);

  auto mounted = mount(udisks);
  ASSERT_FALSE(mounted);
  EXPECT_EQ(mounted.error(), "Filesystem.Mount failed (os error 1)");
  // A refused mount appends no mount line, so the finder still finds nothing.
  EXPECT_EQ(found(), "");
}

// The bus address names a socket under the tree that nothing ever creates. Only the start of the
// message is checked, which leaves the error number open.
TEST_F(UdisksMount, WithoutABusTheFailureNamesTheCall) {
  auto pedal = tree.usb_device("1-2", "0483", "572a");
  tree.disk(pedal, "sdb", 16, 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (tree.root() / "no-bus").string()).c_str(),
           1);
  auto mounter = platform::udisks_mounter();
  auto mounted = platform::mount_pedal_volume(tree.sources(), *mounter);
  ASSERT_FALSE(mounted);
  EXPECT_TRUE(mounted.error().starts_with("sd_bus_open_system failed (os error "))
      << mounted.error();
}

}  // namespace
}  // namespace vesparo::testing
