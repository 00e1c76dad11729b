#pragma once
// The library's samples and tables folders: what they hold and how each file would be
// converted for a slot.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/drive/drive_records.hpp"
#include "lib/local/memory_budget.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesparo {

// What the trial conversions of every listing under way may hold at once, all together:
// a folder of long recordings is converted a few files at a time, not one per core, and
// listings that overlap take turns rather than each taking as much.
inline constexpr std::uint64_t LOCAL_LIST_MEMORY_BUDGET = std::uint64_t{400} << 20;

// The one budget of LOCAL_LIST_MEMORY_BUDGET bytes that every listing of the program draws on.
MemoryBudget& local_list_memory_budget();

// The folder's WAV files, newest first, each with the verdict of a trial conversion.
Result<std::vector<LocalWavEntry>> storage_local_list(const AppHandle& app, const std::string& kind,
                                                      const std::optional<std::string>& method);

// Shows the folder of the kind in the file manager; answers its path.
Result<std::string> storage_local_reveal(const AppHandle& app, const std::string& kind);

}  // namespace vesparo
