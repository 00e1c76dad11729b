/*
 * Turns the HID library's enumeration into HidDeviceEntry records. Each call creates a fresh
 * context from the transport and converts every device it lists, in that order. Wide strings go
 * through a strict UTF-8 conversion, and the path is cut at its first NUL and read lossily.
 */
#include "lib/link/device_list.hpp"

#include "base/utf8_text.hpp"
#include "base/wide_text.hpp"

namespace vesparo {
namespace {

std::optional<std::string> text_or_none(const std::optional<std::wstring>& text) {
  if (!text) return std::nullopt;
  return wide_to_utf8_strict(*text);
}

}  // namespace

HidDeviceEntry to_hid_device_entry(const EnumeratedDevice& device) {
  // With no NUL, find gives npos and substr(0, npos) keeps the whole path.
  return HidDeviceEntry{device.vendor_id,
                        device.product_id,
                        text_or_none(device.product),
                        text_or_none(device.manufacturer),
                        text_or_none(device.serial_number),
                        utf8_lossy(device.path.substr(0, device.path.find('\0')))};
}

Result<std::vector<HidDeviceEntry>> list_hid_devices() {
  return list_hid_devices(*chosen_transport());
}

Result<std::vector<HidDeviceEntry>> list_hid_devices(HidTransport& transport) {
  auto context = transport.create_context();
  if (!context) return context.failure();
  std::vector<HidDeviceEntry> entries;
  for (const auto& device : (*context)->devices()) entries.push_back(to_hid_device_entry(device));
  return entries;
}

}  // namespace vesparo
