/*
 * Tidies the drive after interrupted placements. It visits each existing slot folder of both kinds
 * and the Firmware folder, finishes any half-done placement there with the matching rule, and then
 * removes old temporaries across all of them at once. remove_drive_leftovers_once runs this work
 * at most once per mount point, guarded by a static mutex and the last mount it cleaned.
 */
#include "lib/drive/drive_leftovers.hpp"

#include "lib/drive/drive_folders.hpp"
#include "lib/drive/drive_lock.hpp"
#include "lib/drive/placement_rules.hpp"
#include "lib/drive/verified_write.hpp"
#include "lib/library/data_folder_lock.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// A folder of the drive, or nothing when it is missing or a link.
std::optional<fs::path> drive_folder(const fs::path& parent, std::string_view name) {
  // Any failure, such as a link refusal, counts as a missing folder, so that folder is skipped.
  Result<std::optional<fs::path>> found = find_child_ignore_case(parent, name);
  return found ? *found : std::nullopt;
}

}  // namespace

void remove_drive_leftovers(const fs::path& root, std::chrono::seconds min_age) {
  std::vector<fs::path> folders;
  for (const std::string_view kind : {"sample", "table"}) {
    // Both literals are kinds that drive_kind_dir_name maps, so this result always holds a name.
    const std::string kind_name = *drive_kind_dir_name(kind);
    const std::optional<fs::path> kind_folder = drive_folder(root, kind_name);
    if (!kind_folder) continue;
    for (std::uint8_t slot = 1; slot <= SLOT_COUNT; ++slot) {
      if (auto slot_folder = drive_folder(*kind_folder, fmt::format("{}{}", kind_name, slot))) {
        // Slot folders use their kind's rule, and the Firmware folder below uses the firmware
        // rule.
        finish_interrupted_placement(*slot_folder, slot_placement_rule(kind));
        folders.push_back(*slot_folder);
      }
    }
  }
  if (auto firmware = drive_folder(root, "Firmware")) {
    finish_interrupted_placement(*firmware, firmware_placement_rule());
    folders.push_back(*firmware);
  }
  // Runs once over every folder gathered, after all placements are finished.
  remove_leftover_temporaries(folders, min_age);
}

void remove_drive_leftovers_once(const std::optional<DriveMount>& drive) {
  static std::mutex guard;
  static std::optional<std::string> cleaned;
  std::lock_guard hold(guard);
  if (!drive) {
    cleaned.reset();
    return;
  }
  // The mount path is compared as a string, so a drive mounted at a new path is cleaned again.
  if (cleaned == drive->mount) return;
  // If a drive write holds the lock, the call returns without recording the mount, so a later call
  // retries.
  std::unique_lock writes(drive_write_lock(), std::try_to_lock);
  if (!writes.owns_lock()) return;
  remove_drive_leftovers(drive->mount, leftover_min_age());
  // The mount is recorded only after the cleanup has run.
  cleaned = drive->mount;
}

}  // namespace vesparo
