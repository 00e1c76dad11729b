#pragma once
// Backup folders: all preset slots at one moment, with the page's manifest, under
// "backups" in the library folder.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/library/library_records.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vesparo {

// The largest manifest kept or read: far above the few tens of kilobytes the page
// writes for 128 slots, yet small enough that a listing never holds much of a file.
inline constexpr std::size_t BACKUP_MANIFEST_MAX_BYTES = std::size_t{1} << 20;

// A backup holds one file per preset slot of the pedal.
inline constexpr std::size_t BACKUP_MAX_FILES = 128;

// Told the final folder of a backup the moment it is in place; a test's way in to what
// else may happen to the folder then.
using BackupPlaced = std::function<void(const std::filesystem::path& folder)>;

// Every folder under "backups" with a readable manifest of at most
// BACKUP_MANIFEST_MAX_BYTES and a name backup_read takes, newest first; an empty list
// when there is no "backups" folder. A larger manifest is left out with a log line.
Result<std::vector<BackupEntry>> backup_list(const AppHandle& app);

// The preset files of one backup, in the folder's own order.
Result<std::vector<BackupFile>> backup_read(const AppHandle& app, const std::string& dir_name);

Result<void> backup_delete(const AppHandle& app, const std::string& dir_name);

// Writes a new backup folder, whole or not at all, and returns its path. It is named
// `stamp`, or "stamp-2", "stamp-3" ... when that name is taken (two backups within the
// second a stamp counts). A manifest beyond BACKUP_MANIFEST_MAX_BYTES, more than
// BACKUP_MAX_FILES files and two files of one name (in any case, or the manifest's) are
// refused before anything is written.
// The backup is answered as saved only when its folder, once in place, holds every file
// as written; otherwise it fails with "backup {} not saved: {} was missing or changed
// after it was written" (the stamp and the first such file) and the folder is removed.
Result<std::string> backup_save_all(const AppHandle& app, const std::string& stamp,
                                    const std::vector<BackupFileIn>& files,
                                    const std::string& manifest);

// backup_save_all, with `placed` told the folder as soon as it is in place, before that
// check.
Result<std::string> backup_save_all_observed(const AppHandle& app, const std::string& stamp,
                                             const std::vector<BackupFileIn>& files,
                                             const std::string& manifest,
                                             const BackupPlaced& placed);

}  // namespace vesparo
