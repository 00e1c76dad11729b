#pragma once
// Backup folders: all preset slots at one moment, with the page's manifest, under
// "backups" in the library folder.

#include "lib/core/app_handle.hpp"
#include "lib/core/result.hpp"
#include "lib/library/library_records.hpp"

#include <string>
#include <vector>

namespace vesparo {

// Every folder under "backups" with a readable manifest, newest first; an empty list
// when there is no "backups" folder.
Result<std::vector<BackupEntry>> backup_list(const AppHandle& app);

// The preset files of one backup, in the folder's own order.
Result<std::vector<BackupFile>> backup_read(const AppHandle& app, const std::string& dir_name);

Result<void> backup_delete(const AppHandle& app, const std::string& dir_name);

// Writes a new backup folder named `stamp`, whole or not at all; returns its path.
Result<std::string> backup_save_all(const AppHandle& app, const std::string& stamp,
                                    const std::vector<BackupFileIn>& files,
                                    const std::string& manifest);

}  // namespace vesparo
