#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vesparo {

// Compact JSON for the page. Texts from the system (file names, device strings) may hold
// ill-formed UTF-8; they reach the page with replacement characters, never as a failure.
inline std::string compact_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vesparo
