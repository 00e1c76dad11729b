/*
 * Tests find_pedal_drive_in against a device tree given as data rather than the system. TreeData
 * builds the drive mask, per-letter answers and the disk list from Volume entries and DiskNode
 * pairs; each pair holds an optional device number and an optional parent id. It also records
 * which letters were asked for readability and whether critical-error boxes were off on the thread
 * during each volume query. With these records the tests can check how far the finder looks and
 * that the thread's error mode comes back. Failures can be set on the mask and disk calls to show
 * they reach the caller unchanged.
 */
#include "platform/windows/drive_tree.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesparo::platform {
namespace {

// An empty device_number stands for a volume that gave no number. The defaults make {'E', 1} a
// readable removable volume with number 1.
struct Volume {
  char letter;
  std::optional<std::uint32_t> device_number;
  bool removable = true;
  bool readable = true;
};

// The parent id a pedal's disk hangs under. Each case built with it is expected to match.
const std::wstring PEDAL = L"USB\\VID_0483&PID_572A\\0123456789AB";

// A device tree given as data; it notes which letters were asked whether readable.
class TreeData : public DeviceTree {
 public:
  TreeData(std::vector<Volume> volumes, std::vector<DiskNode> disks)
      : volumes_(std::move(volumes)), disks_(std::move(disks)) {}

  std::optional<Failure> drives_failure;
  std::optional<Failure> disks_failure;
  std::string asked_readable;
  // Whether critical-error boxes were off on this thread at every volume query.
  bool boxes_always_off = true;

  // Each volume sets the bit at letter minus 'A'. For example, volumes C and E give 4 | 16 = 20.
  Result<std::uint32_t> logical_drives() override {
    if (drives_failure) return *drives_failure;
    std::uint32_t mask = 0;
    for (const Volume& volume : volumes_) mask |= std::uint32_t{1} << (volume.letter - 'A');
    return mask;
  }
  bool is_removable(char letter) override {
    // Runs before each answer, so every volume query is checked against the thread's error mode.
    note_error_mode();
    return find(letter).removable;
  }
  std::optional<std::uint32_t> volume_device_number(char letter) override {
    note_error_mode();
    return find(letter).device_number;
  }
  Result<std::vector<DiskNode>> disks() override {
    if (disks_failure) return *disks_failure;
    return disks_;
  }
  bool volume_is_readable(char letter) override {
    note_error_mode();
    asked_readable += letter;
    return find(letter).readable;
  }

 private:
  // The flag only ever goes from true to false. One query made with SEM_FAILCRITICALERRORS clear
  // is enough to fail the check.
  void note_error_mode() {
    if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) boxes_always_off = false;
  }

  // Throws for a letter absent from the volumes. A finder that asks about letters outside the mask
  // fails the test instead of reading garbage.
  const Volume& find(char letter) const {
    for (const Volume& volume : volumes_)
      if (volume.letter == letter) return volume;
    throw std::logic_error("asked about a letter the mask does not hold");
  }

  std::vector<Volume> volumes_;
  std::vector<DiskNode> disks_;
};

struct TreeCase {
  const char* what;
  std::vector<Volume> volumes;
  std::vector<DiskNode> disks;
  std::optional<std::string> pedal_letter;
};

TEST(DriveTree, TakesTheRemovableVolumeWhoseDiskHangsUnderThePedal) {
  // The cases pin the matching rules. The id is compared without regard to case, and the pedal
  // identity may be followed by more text. The parent must be USB, not USBSTOR, and the volume
  // must be removable and have a number. Disks without a number are skipped, the first numbered
  // disk with the volume's number decides, and letters are taken in mask order.
  const std::vector<TreeCase> cases = {
      {"pedal", {{'C', 0, false}, {'E', 1}}, {{0, L"PCI\\VEN_8086"}, {1, PEDAL}}, "E"},
      {"lower-case id", {{'E', 1}}, {{1, L"usb\\vid_0483&pid_572a\\x"}}, "E"},
      {"identity inside a longer id", {{'E', 1}}, {{1, L"USB\\VID_0483&PID_572A&MI_00\\7"}}, "E"},
      {"another USB stick", {{'E', 1}}, {{1, L"USB\\VID_0781&PID_5567\\4C53"}}, std::nullopt},
      {"identity, but not a USB parent",
       {{'E', 1}},
       {{1, L"USBSTOR\\VID_0483&PID_572A"}},
       std::nullopt},
      {"pedal disk behind a fixed drive", {{'E', 1, false}}, {{1, PEDAL}}, std::nullopt},
      {"volume without a device number", {{'E', std::nullopt}}, {{1, PEDAL}}, std::nullopt},
      {"no disk with the number", {{'E', 7}}, {{1, PEDAL}}, std::nullopt},
      {"the first disk with the number decides",
       {{'E', 1}},
       {{1, L"USB\\VID_0781&PID_5567\\1"}, {1, PEDAL}},
       std::nullopt},
      {"a disk that did not answer is passed over",
       {{'E', 1}},
       {{std::nullopt, PEDAL}, {1, PEDAL}},
       "E"},
      {"parent unknown", {{'E', 1}}, {{1, std::nullopt}}, std::nullopt},
      {"first pedal letter of two", {{'D', 1}, {'F', 2}}, {{1, PEDAL}, {2, PEDAL}}, "D"},
      {"pedal after another stick",
       {{'D', 1}, {'F', 2}},
       {{1, L"USB\\VID_0781&PID_5567\\1"}, {2, PEDAL}},
       "F"},
  };
  for (const TreeCase& tree_case : cases) {
    SCOPED_TRACE(tree_case.what);
    TreeData tree(tree_case.volumes, tree_case.disks);
    auto found = find_pedal_drive_in(tree);
    ASSERT_TRUE(found) << found.error();
    if (!tree_case.pedal_letter) {
      EXPECT_FALSE(*found);
      continue;
    }
    ASSERT_TRUE(*found);
    // For E the expected values are "E:" and "E:\".
    EXPECT_EQ((*found)->bsd, *tree_case.pedal_letter + ":");
    EXPECT_EQ((*found)->mount, *tree_case.pedal_letter + ":\\");
  }
}

TEST(DriveTree, AnUnreadablePedalVolumeAnswersNothingWithoutLookingFurther) {
  // D matches the pedal but is unreadable, while F would match and is readable.
  TreeData tree({{'D', 1, true, false}, {'F', 2}}, {{1, PEDAL}, {2, PEDAL}});
  auto found = find_pedal_drive_in(tree);
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(*found);
  // Only D was asked, so the finder stopped at the first matching letter instead of moving on to
  // F.
  EXPECT_EQ(tree.asked_readable, "D");
}

TEST(DriveTree, NoInsertADiskBoxWhileVolumesAreAskedAndTheThreadsModeComesBack) {
  // Sets a mode without SEM_FAILCRITICALERRORS, so the test can see the finder turn it on during
  // queries and then put this exact value back.
  ASSERT_TRUE(SetThreadErrorMode(SEM_NOGPFAULTERRORBOX, nullptr));
  TreeData tree({{'C', 0, false}, {'D', 1, true, false}}, {{1, PEDAL}});
  ASSERT_TRUE(find_pedal_drive_in(tree));
  EXPECT_EQ(tree.asked_readable, "D");
  EXPECT_TRUE(tree.boxes_always_off);
  EXPECT_EQ(GetThreadErrorMode(), DWORD{SEM_NOGPFAULTERRORBOX});
  // Clears the mode so later tests on this thread start from zero.
  SetThreadErrorMode(0, nullptr);
}

TEST(DriveTree, FailuresOfTheSystemReachTheCallerUnchanged) {
  TreeData no_drives({{'E', 1}}, {{1, PEDAL}});
  no_drives.drives_failure = Failure{"GetLogicalDrives failed (Win32 error 5)"};
  auto found = find_pedal_drive_in(no_drives);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "GetLogicalDrives failed (Win32 error 5)");

  TreeData no_set({{'E', 1}}, {});
  no_set.disks_failure = Failure{"SetupDiGetClassDevsW failed (Win32 error 8)"};
  found = find_pedal_drive_in(no_set);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "SetupDiGetClassDevsW failed (Win32 error 8)");

  // The set is only asked for once a removable volume has a device number.
  TreeData fixed_only({{'C', 0, false}}, {});
  fixed_only.disks_failure = Failure{"SetupDiGetClassDevsW failed (Win32 error 8)"};
  // C is fixed, so disks() is never reached and its set failure does not surface.
  found = find_pedal_drive_in(fixed_only);
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(*found);
}

}  // namespace
}  // namespace vesparo::platform
