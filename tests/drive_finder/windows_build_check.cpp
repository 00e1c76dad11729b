// Built by scripts/check-windows-build.sh with the MinGW-w64 cross compiler and linked
// against the Windows libraries, so the Windows layer keeps building without Windows.

#include "platform/drive.hpp"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <winioctl.h>
// clang-format on

#include <cstdio>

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

int main() {
  auto found = vesparo::platform::find_pedal_drive();
  if (!found) {
    std::printf("%s\n", found.error().c_str());
    return 1;
  }
  std::printf("%s\n", *found ? (*found)->bsd.c_str() : "no pedal drive");
  return 0;
}
