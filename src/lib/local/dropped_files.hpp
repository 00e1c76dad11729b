#pragma once
// Files dropped onto the window, copied into the local library by their kind: presets
// into the library folder, WAV files into samples or tables, firmware images with their
// sidecars into firmware. Nothing goes to the pedal.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/drive/drive_records.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vesparo {

// One result per item, in order; only a missing library folder or an unknown table
// method fails the whole call.
Result<std::vector<DropResult>> import_dropped(const AppHandle& app,
                                               const std::vector<DropItem>& items,
                                               const std::optional<std::string>& method);

// For the program's end: a copy under way stops at its next piece and leaves nothing in
// the library, and the items after it are not copied; both answer STOPPED_TEXT.
void stop_dropped_file_copies();

}  // namespace vesparo
