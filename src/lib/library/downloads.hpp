#pragma once
// Single files saved into the user's "Downloads" folder.

#include "base/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

// Writes `data` under a free name made of `stem` and `extension` in HOME/Downloads,
// which is never created here. Fails with "HOME not set" or "write failed: {}".
Result<std::string> save_to_downloads(std::string_view stem, std::string_view extension,
                                      std::span<const std::uint8_t> data);

// Removes what killed saves left in HOME/Downloads (see remove_leftover_files).
void remove_leftover_downloads();

// Saves a screen capture as "oledcap_<name>.png"; returns its path.
Result<std::string> save_capture_png(const std::vector<std::uint8_t>& png, const std::string& name);

// Saves one preset image as "<name>.vps"; returns its path.
Result<std::string> save_vps(const std::vector<std::uint8_t>& vps, const std::string& name);

}  // namespace vesparo
