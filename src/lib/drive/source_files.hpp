#pragma once
// Reading the files the user hands to the drive commands.

#include "lib/core/app_handle.hpp"
#include "lib/core/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vesparo {

// `path` as a path. A NUL in it would cut the name short at the system call and name
// another file, so such a path names nothing: the result is empty and every file
// operation on it fails.
std::filesystem::path path_argument(std::string_view path);

// The canonical form of `path`, links and relative parts resolved; the file must exist.
std::error_code resolve_existing(const std::filesystem::path& path,
                                 std::filesystem::path& resolved);

// The canonical path of `path`, which must lie below the library folder. Fails with
// the library folder's texts, "library dir: {}", "source not found: {}" or "file must
// be inside the library folder".
Result<std::filesystem::path> library_source(const AppHandle& app, std::string_view path);

// Whether `path` lies below `folder`, comparing whole components.
bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder);

struct ReadFile {
  std::vector<std::uint8_t> bytes;
  std::chrono::system_clock::time_point modified;
};

// The whole of a regular file, read through any link. A pipe or device is refused
// without blocking.
std::error_code read_whole_file(const std::filesystem::path& path, ReadFile& file);

// The file's name as text, or `fallback` when the path has none.
std::string file_name_text(const std::filesystem::path& path, std::string_view fallback = "");

}  // namespace vesparo
