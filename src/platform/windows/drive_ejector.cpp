// Ejecting the pedal's drive: lock, dismount, allow removal and eject its volume.

#include "platform/drive.hpp"
#include "platform/windows/drive_win32.hpp"

// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on

namespace vesparo::platform {

namespace {

constexpr int LOCK_TRIES = 10;
constexpr int DEPARTURE_POLLS = 10;
constexpr DWORD RETRY_PAUSE_MS = 100;

bool control(HANDLE volume, DWORD code, void* input = nullptr, DWORD input_size = 0) {
  DWORD returned = 0;
  return DeviceIoControl(volume, code, input, input_size, nullptr, 0, &returned, nullptr) != FALSE;
}

// A failing GetLogicalDrives answers 0, which says nothing about the drive: only a
// real answer without the letter, or a root that no longer exists, counts as gone.
bool drive_has_gone(char letter) {
  const DWORD mask = GetLogicalDrives();
  if (mask != 0 && (mask & (DWORD{1} << (letter - 'A'))) == 0) return true;
  return GetDriveTypeW(to_wide(drive_root(letter)).c_str()) == DRIVE_NO_ROOT_DIR;
}

}  // namespace

Result<std::optional<std::string>> eject_pedal_drive() {
  const CriticalErrorBoxesSuppressed quiet;
  auto found = find_pedal_drive();
  if (!found) return found.failure();
  if (!*found) return std::optional<std::string>();
  const std::string bsd = (*found)->bsd;
  const char letter = bsd.front();

  auto opened = open_volume("\\\\.\\" + bsd, GENERIC_READ | GENERIC_WRITE);
  if (!opened) return opened.failure();
  HANDLE volume = *opened;

  bool locked = false;
  for (int attempt = 0; attempt < LOCK_TRIES && !locked; ++attempt) {
    locked = control(volume, FSCTL_LOCK_VOLUME);
    if (!locked) Sleep(RETRY_PAUSE_MS);
  }
  if (!locked) {
    CloseHandle(volume);
    return fail("{} is in use (another program has files open on it)", bsd);
  }

  if (!control(volume, FSCTL_DISMOUNT_VOLUME)) {
    Failure failure = win32_error("FSCTL_DISMOUNT_VOLUME");
    CloseHandle(volume);
    return failure;
  }

  PREVENT_MEDIA_REMOVAL allow{};
  allow.PreventMediaRemoval = FALSE;
  control(volume, IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow);  // outcome ignored

  if (control(volume, IOCTL_STORAGE_EJECT_MEDIA)) {
    CloseHandle(volume);
    return std::optional<std::string>(bsd);
  }
  Failure eject_failure = win32_error("IOCTL_STORAGE_EJECT_MEDIA");
  CloseHandle(volume);
  for (int poll = 0; poll < DEPARTURE_POLLS; ++poll) {
    Sleep(RETRY_PAUSE_MS);
    if (drive_has_gone(letter)) return std::optional<std::string>(bsd);
  }
  return eject_failure;
}

}  // namespace vesparo::platform
