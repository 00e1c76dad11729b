#pragma once
// The helpers every command that touches the local disk shares.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "platform/safe_files.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vesparo {

// The library folder ("library" in the application-data folder), created when missing.
// Fails with "app data dir: {}" or "create library dir failed: {}".
Result<std::filesystem::path> library_dir(const AppHandle& app);

// Writes `data` under "stem.extension" in `folder`, or under "stem (n).extension" with
// the first n = 1, 2, 3 ... that is free. An existing file is never replaced, not even
// one that appears while this runs, and the name only ever holds the complete data.
// The folder is not created. Returns the written file's path, or "write failed: {}".
Result<std::string> write_unique_file(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
    std::span<const std::uint8_t> data,
    platform::NewFileAccess access = platform::NewFileAccess::usual);

// The same with a copy of `source`, read and written a piece at a time, so a file of
// any size is copied without being held in memory; only its owner may read the copy.
// A copy that `stop` ends leaves nothing.
Result<std::string> copy_unique_file(const std::filesystem::path& folder, std::string_view stem,
                                     std::string_view extension,
                                     const platform::ReadableFile& source,
                                     const platform::CopyStop& stop = {});

// Shows `folder` in the file manager without waiting for it; returns the folder as text,
// or "{} failed: {}" naming the file manager.
Result<std::string> reveal_folder(const std::filesystem::path& folder);

// Milliseconds since 1970-01-01 00:00 UTC, rounded down; 0 for an earlier time.
std::uint64_t modified_ms(std::chrono::system_clock::time_point time);

// Whether `path` itself is a symbolic link. Commands never follow a link below the
// library folder, so nothing inside it can lead them elsewhere.
bool is_link(const std::filesystem::path& path);

}  // namespace vesparo
