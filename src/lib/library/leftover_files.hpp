#pragma once
// What a write cut off by a kill or a crash leaves in the library: hidden temporary files
// and unfinished backup folders, removed at the next start.

#include <chrono>
#include <filesystem>
#include <span>

namespace vesparo {

// Time enough for any write of a running instance to finish; anything younger may still
// be one in progress.
inline constexpr std::chrono::hours LEFTOVER_MIN_AGE{1};

// Removes ".vesparo-*.tmp" files in `library` and in the folders directly inside it, and
// ".backup-*" folders in `library`, when untouched for at least `min_age`. Links are
// never followed or removed; what cannot be removed stays.
void remove_leftover_files(const std::filesystem::path& library,
                           std::chrono::seconds min_age = LEFTOVER_MIN_AGE);

// Removes ".vesparo-*.tmp" files directly in each of `folders` (the Downloads folder,
// the folders of the pedal's drive) by the same rule.
void remove_leftover_temporaries(std::span<const std::filesystem::path> folders,
                                 std::chrono::seconds min_age = LEFTOVER_MIN_AGE);

}  // namespace vesparo
