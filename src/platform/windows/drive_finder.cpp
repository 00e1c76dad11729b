// Finding the pedal's drive letter: each removable volume's disk is looked up among the
// disk interfaces by device number, and the disk's parent in the device tree must be
// the pedal's USB device.

#include "platform/drive.hpp"
#include "platform/windows/drive_win32.hpp"

// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <winioctl.h>
// clang-format on

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesparo::platform {

namespace {

// GUID_DEVINTERFACE_DISK
constexpr GUID DISK_INTERFACE = {
    0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

constexpr DWORD DEVICE_ID_UNITS = 512;

std::optional<DWORD> device_number(HANDLE handle) {
  STORAGE_DEVICE_NUMBER number{};
  DWORD returned = 0;
  if (!DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                       &returned, nullptr))
    return std::nullopt;
  return number.DeviceNumber;
}

// The device ID of the parent of the disk whose device number is `wanted`, or nothing
// when no member of the set has it or the device tree cannot tell.
std::optional<std::wstring> parent_id_of_disk(HDEVINFO devs, DWORD wanted) {
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA interface_data{};
    interface_data.cbSize = sizeof interface_data;
    if (!SetupDiEnumDeviceInterfaces(devs, nullptr, &DISK_INTERFACE, index, &interface_data))
      return std::nullopt;

    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailW(devs, &interface_data, nullptr, 0, &required, nullptr);
    if (required == 0) continue;
    // Whole DWORDs: 4-byte aligned and raised to the next multiple of 4 bytes.
    std::vector<DWORD> buffer((required + 3) / 4, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA devinfo{};
    devinfo.cbSize = sizeof devinfo;
    if (!SetupDiGetDeviceInterfaceDetailW(devs, &interface_data, detail, required, nullptr,
                                          &devinfo))
      continue;

    HANDLE disk = open_volume_or_invalid(detail->DevicePath, 0);
    if (disk == INVALID_HANDLE_VALUE) continue;
    auto number = device_number(disk);
    if (!number || *number != wanted) {
      CloseHandle(disk);
      continue;
    }

    // The first disk with the number is the volume's disk, whatever follows.
    std::optional<std::wstring> parent_id;
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, devinfo.DevInst, 0) == CR_SUCCESS) {
      wchar_t id[DEVICE_ID_UNITS] = {};
      // An ID that fills the buffer comes without its NUL.
      if (CM_Get_Device_IDW(parent, id, DEVICE_ID_UNITS, 0) == CR_SUCCESS)
        parent_id = std::wstring(id, std::find(id, id + DEVICE_ID_UNITS, L'\0'));
    }
    CloseHandle(disk);
    return parent_id;
  }
}

bool names_pedal(const std::wstring& device_id) {
  std::string upper;
  upper.reserve(device_id.size());
  for (wchar_t unit : device_id) {
    char c = unit < 0x80 ? static_cast<char>(unit) : '?';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper += c;
  }
  const std::string identity = fmt::format("VID_{:04X}&PID_{:04X}", MSC_VENDOR_ID, MSC_PRODUCT_ID);
  return upper.rfind("USB\\", 0) == 0 && upper.find(identity) != std::string::npos;
}

}  // namespace

Result<std::optional<DriveMount>> find_pedal_drive() {
  const DWORD mask = GetLogicalDrives();
  if (mask == 0) return win32_error("GetLogicalDrives");

  for (int bit = 0; bit < 26; ++bit) {
    if ((mask & (DWORD{1} << bit)) == 0) continue;
    const char letter = static_cast<char>('A' + bit);
    const std::string root = drive_root(letter);
    if (GetDriveTypeW(to_wide(root).c_str()) != DRIVE_REMOVABLE) continue;

    // No read or write access: the handle serves device queries only.
    auto volume = open_volume(fmt::format("\\\\.\\{}:", letter), 0);
    if (!volume) continue;
    auto number = device_number(*volume);
    CloseHandle(*volume);
    if (!number) continue;

    HDEVINFO devs = SetupDiGetClassDevsW(&DISK_INTERFACE, nullptr, nullptr,
                                         DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devs == INVALID_HANDLE_VALUE) return win32_error("SetupDiGetClassDevsW");
    auto parent_id = parent_id_of_disk(devs, *number);
    SetupDiDestroyDeviceInfoList(devs);

    if (!parent_id || !names_pedal(*parent_id)) continue;
    if (!volume_is_readable(root)) return std::optional<DriveMount>();
    return std::optional<DriveMount>(DriveMount{std::string{letter, ':'}, root});
  }
  return std::optional<DriveMount>();
}

}  // namespace vesparo::platform
