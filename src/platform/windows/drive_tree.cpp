/*
 * Searches a DeviceTree, the system's or one given as data, for the pedal's drive letter. A letter
 * whose query fails is skipped, but a failed mask or a failed disk list ends the whole search with
 * that failure.
 */
#include "platform/windows/drive_tree.hpp"

#include "platform/drive.hpp"
#include "platform/windows/drive_win32.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vesparo::platform {

bool names_pedal(std::wstring_view device_id) {
  std::string upper;
  upper.reserve(device_id.size());
  for (wchar_t unit : device_id) {
    // Units past ASCII become '?', which no identity contains; only a to z are folded to upper
    // case.
    char c = unit < 0x80 ? static_cast<char>(unit) : '?';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper += c;
  }
  const std::string identity = fmt::format("VID_{:04X}&PID_{:04X}", MSC_VENDOR_ID, MSC_PRODUCT_ID);
  return upper.starts_with("USB\\") && upper.find(identity) != std::string::npos;
}

Result<std::optional<DriveMount>> find_pedal_drive_in(DeviceTree& tree) {
  const CriticalErrorBoxesSuppressed quiet;
  auto mask = tree.logical_drives();
  if (!mask) return mask.failure();

  // Bit 0 is A and bit 25 is Z, and higher bits are ignored; a mask of 0x14 tries C and E only.
  for (int bit = 0; bit < 26; ++bit) {
    if ((*mask & (std::uint32_t{1} << bit)) == 0) continue;
    const char letter = static_cast<char>('A' + bit);
    if (!tree.is_removable(letter)) continue;
    const auto number = tree.volume_device_number(letter);
    if (!number) continue;

    // Asked again for every candidate letter, so each letter is matched against the set as it is
    // now.
    auto disks = tree.disks();
    if (!disks) return disks.failure();
    // The first disk with the number is the volume's disk, whatever follows.
    const auto disk = std::find_if(disks->begin(), disks->end(), [&](const DiskNode& node) {
      return node.device_number == number;
    });
    if (disk == disks->end() || !disk->parent_id || !names_pedal(*disk->parent_id)) continue;

    if (!tree.volume_is_readable(letter)) return std::optional<DriveMount>();
    return std::optional<DriveMount>(
        DriveMount{std::string{letter, ':'}, std::string{letter, ':', '\\'}});
  }
  return std::optional<DriveMount>();
}

}  // namespace vesparo::platform
