#pragma once
// What a placement cut off by a kill or a crash leaves on the pedal's drive: a placed
// file that has not yet replaced the old ones, finished once the drive is found, and
// hidden temporary files in its slot folders and its Firmware folder, removed.

#include "lib/library/leftover_files.hpp"
#include "lib/records/link_records.hpp"

#include <chrono>
#include <filesystem>
#include <optional>

namespace vesparo {

// Finishes interrupted placements (finish_interrupted_placement) in the slot folders and
// the Firmware folder of the drive mounted at `root`, and removes ".vesparo-*.tmp" files
// untouched there for at least `min_age`. Links are never followed and no folder is
// created.
void remove_drive_leftovers(const std::filesystem::path& root,
                            std::chrono::seconds min_age = LEFTOVER_MIN_AGE);

// remove_drive_leftovers once for each mounting of the drive, for temporaries of any
// age while this process holds the data folder (leftover_min_age): at the first call that
// sees `drive` mounted, and again only after a call saw no drive or another mount. It
// waits for no write to the drive: while one runs, the next call tries again.
void remove_drive_leftovers_once(const std::optional<DriveMount>& drive);

}  // namespace vesparo
