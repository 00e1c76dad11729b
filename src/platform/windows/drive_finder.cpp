// The device tree as Windows answers it: each removable volume's disk is looked up among
// the disk interfaces by device number, and the disk's parent gives its USB device.

#include "platform/drive.hpp"
#include "platform/windows/drive_tree.hpp"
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

std::optional<std::uint32_t> device_number(HANDLE handle) {
  STORAGE_DEVICE_NUMBER number{};
  DWORD returned = 0;
  if (!DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                       &returned, nullptr))
    return std::nullopt;
  return number.DeviceNumber;
}

std::optional<std::wstring> parent_id(DEVINST device) {
  DEVINST parent = 0;
  if (CM_Get_Parent(&parent, device, 0) != CR_SUCCESS) return std::nullopt;
  wchar_t id[DEVICE_ID_UNITS] = {};
  if (CM_Get_Device_IDW(parent, id, DEVICE_ID_UNITS, 0) != CR_SUCCESS) return std::nullopt;
  // An ID that fills the buffer comes without its NUL.
  return std::wstring(id, std::find(id, id + DEVICE_ID_UNITS, L'\0'));
}

// One member of the set; nothing when its detail cannot be had.
std::optional<DiskNode> disk_node(HDEVINFO devs, SP_DEVICE_INTERFACE_DATA& interface_data) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailW(devs, &interface_data, nullptr, 0, &required, nullptr);
  if (required == 0) return std::nullopt;
  // Whole DWORDs: 4-byte aligned and raised to the next multiple of 4 bytes.
  std::vector<DWORD> buffer((required + 3) / 4, 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  SP_DEVINFO_DATA devinfo{};
  devinfo.cbSize = sizeof devinfo;
  if (!SetupDiGetDeviceInterfaceDetailW(devs, &interface_data, detail, required, nullptr, &devinfo))
    return std::nullopt;

  DiskNode node;
  HANDLE disk = open_volume_or_invalid(detail->DevicePath, 0);
  if (disk != INVALID_HANDLE_VALUE) {
    node.device_number = device_number(disk);
    CloseHandle(disk);
  }
  if (node.device_number) node.parent_id = parent_id(devinfo.DevInst);
  return node;
}

class Win32DeviceTree final : public DeviceTree {
 public:
  Result<std::uint32_t> logical_drives() override {
    const DWORD mask = GetLogicalDrives();
    if (mask == 0) return win32_error("GetLogicalDrives");
    return std::uint32_t{mask};
  }

  bool is_removable(char letter) override {
    return GetDriveTypeW(to_wide(drive_root(letter)).c_str()) == DRIVE_REMOVABLE;
  }

  std::optional<std::uint32_t> volume_device_number(char letter) override {
    // No read or write access: the handle serves device queries only.
    auto volume = open_volume(fmt::format("\\\\.\\{}:", letter), 0);
    if (!volume) return std::nullopt;
    auto number = device_number(*volume);
    CloseHandle(*volume);
    return number;
  }

  Result<std::vector<DiskNode>> disks() override {
    HDEVINFO devs = SetupDiGetClassDevsW(&DISK_INTERFACE, nullptr, nullptr,
                                         DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devs == INVALID_HANDLE_VALUE) return win32_error("SetupDiGetClassDevsW");
    std::vector<DiskNode> nodes;
    for (DWORD index = 0;; ++index) {
      SP_DEVICE_INTERFACE_DATA interface_data{};
      interface_data.cbSize = sizeof interface_data;
      if (!SetupDiEnumDeviceInterfaces(devs, nullptr, &DISK_INTERFACE, index, &interface_data))
        break;
      // A member without detail keeps its place, answering nothing.
      nodes.push_back(disk_node(devs, interface_data).value_or(DiskNode{}));
    }
    SetupDiDestroyDeviceInfoList(devs);
    return nodes;
  }

  bool volume_is_readable(char letter) override {
    return platform::volume_is_readable(drive_root(letter));
  }
};

}  // namespace

Result<std::optional<DriveMount>> find_pedal_drive() {
  Win32DeviceTree tree;
  return find_pedal_drive_in(tree);
}

}  // namespace vesparo::platform
