// The drive finder and ejector on the system's own calls: under Wine no pedal exists.

#include "platform/drive.hpp"
#include "platform/windows/drive_win32.hpp"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <winioctl.h>
// clang-format on

#include <gtest/gtest.h>

// The records and codes as the Win32 calls take them.
static_assert(IOCTL_STORAGE_GET_DEVICE_NUMBER == 0x2D1080);
static_assert(FSCTL_LOCK_VOLUME == 0x90018);
static_assert(FSCTL_DISMOUNT_VOLUME == 0x90020);
static_assert(IOCTL_STORAGE_MEDIA_REMOVAL == 0x2D4804);
static_assert(IOCTL_STORAGE_EJECT_MEDIA == 0x2D4808);
static_assert((DIGCF_PRESENT | DIGCF_DEVICEINTERFACE) == 0x12);
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12);
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);
static_assert(sizeof(SP_DEVINFO_DATA) == 32);
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8);
static_assert(sizeof(PREVENT_MEDIA_REMOVAL) == 1);

namespace vesparo::platform {
namespace {

TEST(DriveFinder, TheSystemWithoutAPedalAnswersNoDriveToFindOrEject) {
  auto found = find_pedal_drive();
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(*found);

  auto ejected = eject_pedal_drive();
  ASSERT_TRUE(ejected) << ejected.error();
  EXPECT_FALSE(*ejected);
}

TEST(DriveFinder, ALetterThatVanishedBeforeTheEjectGivesTheOpenFailure) {
  const DWORD mask = GetLogicalDrives();
  ASSERT_NE(mask, 0u);
  char absent = 0;
  for (char letter = 'Z'; letter >= 'D' && absent == 0; --letter)
    if ((mask & (DWORD{1} << (letter - 'A'))) == 0) absent = letter;
  ASSERT_NE(absent, 0);

  const std::string path = std::string("\\\\.\\") + absent + ":";
  auto opened = open_volume(path, GENERIC_READ | GENERIC_WRITE);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("open " + path + " failed (Win32 error "))
      << opened.error();
  EXPECT_FALSE(volume_is_readable(drive_root(absent)));
}

}  // namespace
}  // namespace vesparo::platform
