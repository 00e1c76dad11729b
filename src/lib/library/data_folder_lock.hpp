#pragma once
// One running program per data folder: the window and the headless host each hold a
// lock in it for their whole run, so no second copy writes the same library, or the
// pedal's drive, at the same time, and what an interrupted run left is known to be
// nobody else's work in progress.

#include "base/result.hpp"
#include "lib/library/data_folder.hpp"
#include "platform/process_lock.hpp"

#include <chrono>
#include <filesystem>
#include <string_view>

namespace vesparo {

inline constexpr std::string_view DATA_FOLDER_LOCK_NAME = "vesparo-librarian.lock";

// Takes the locks on `data_dir` (made as make_data_folder makes it) for this process: on
// the folder and its file, which go wherever the folder is moved, and on the folder's name, which
// stays with the name whatever folder or link is put there. Fails with
// "another VESPARO Librarian is already running with the data folder {}" while another
// process holds any of them. A lock that cannot be made at all (a folder that cannot be
// opened, no private runtime folder) keeps nobody out: that is logged ("cannot lock the
// data folder {}: {}") and the start goes on with the locks that could be made.
// `close_to_others` is handed to make_data_folder.
Result<platform::ProcessLock> lock_data_folder(
    const std::filesystem::path& data_dir,
    CloseFolderToOthers close_to_others = platform::close_folder_to_others);

// Whether this process holds every lock on its data folder; set once lock_data_folder
// made them all.
bool holds_data_folder();

// How long a leftover of an interrupted write must be untouched before it is removed:
// no time at all while this process holds the data folder (nothing else can be writing
// it), else long enough for any write of another running copy to finish.
std::chrono::seconds leftover_min_age();

}  // namespace vesparo
