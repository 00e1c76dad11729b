#pragma once
// The library's samples and tables folders: what they hold and how each file would be
// converted for a slot.

#include <optional>
#include <string>
#include <vector>
#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/drive/drive_records.hpp"

namespace vesparo {

// The folder's WAV files, newest first, each with the verdict of a trial conversion.
Result<std::vector<LocalWavEntry>> storage_local_list(const AppHandle& app, const std::string& kind,
                                                      const std::optional<std::string>& method);

// Shows the folder of the kind in the file manager; answers its path.
Result<std::string> storage_local_reveal(const AppHandle& app, const std::string& kind);

}  // namespace vesparo
