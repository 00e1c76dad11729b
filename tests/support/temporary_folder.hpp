#pragma once
// A fresh, private folder below the system's temporary folder.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vesparo::testing {

namespace fs = std::filesystem;

// `prefix` followed by a random suffix; empty when it could not be made.
inline fs::path make_temporary_folder(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace vesparo::testing
