#pragma once
// Backup folders: all preset slots at one moment, with the page's manifest, under
// "backups" in the library folder.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/library/library_records.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace vesparo {

// The largest manifest kept or read: far above the few tens of kilobytes the page
// writes for 128 slots, yet small enough that a listing never holds much of a file.
inline constexpr std::size_t BACKUP_MANIFEST_MAX_BYTES = std::size_t{1} << 20;

// A backup holds one file per preset slot of the pedal.
inline constexpr std::size_t BACKUP_MAX_FILES = 128;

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
Result<std::string> backup_save_all(const AppHandle& app, const std::string& stamp,
                                    const std::vector<BackupFileIn>& files,
                                    const std::string& manifest);

}  // namespace vesparo
