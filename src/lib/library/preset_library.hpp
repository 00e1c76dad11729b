#pragma once
// The local preset library: a flat folder of 256-byte preset files.

#include "base/result.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/library/library_records.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesparo {

inline constexpr std::size_t PRESET_IMAGE_SIZE = 256;

// Every preset file of the library folder, newest first.
Result<std::vector<LibraryEntry>> library_list(const AppHandle& app);

// Stores `vps` under a new file named after `name`; returns its path.
Result<std::string> library_save(const AppHandle& app, const std::vector<std::uint8_t>& vps,
                                 const std::string& name);

// Replaces the image in the existing file `file_name`; returns its path.
Result<std::string> library_overwrite(const AppHandle& app, const std::string& file_name,
                                      const std::vector<std::uint8_t>& vps);

// Stores `vps` under a new file named after `name`, then removes `file_name`; returns
// the new path.
Result<std::string> library_rename(const AppHandle& app, const std::string& file_name,
                                   const std::vector<std::uint8_t>& vps, const std::string& name);

Result<void> library_delete(const AppHandle& app, const std::string& file_name);

// Shows the library folder in the file manager; returns its path.
Result<std::string> library_reveal(const AppHandle& app);

// Newest first by `modified_ms`; equal times keep their order.
template <typename Entry>
void sort_newest_first(std::vector<Entry>& entries);

}  // namespace vesparo

#include <algorithm>

template <typename Entry>
void vesparo::sort_newest_first(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& left, const Entry& right) {
    return left.modified_ms > right.modified_ms;
  });
}
