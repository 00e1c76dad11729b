#pragma once
// How an answer to one call of the page travels back: ok with the result's JSON
// text, or not ok with the error's JSON text (always a JSON string).

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace vesparo::shell {

using Reply = std::function<void(bool ok, std::string json)>;

// Texts from the system may hold ill-formed UTF-8; they are replaced, never thrown on.
inline std::string to_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

inline void resolve(const Reply& reply, const nlohmann::ordered_json& value) {
  reply(true, to_json_text(value));
}

inline void reject(const Reply& reply, std::string_view text) {
  reply(false, to_json_text(nlohmann::ordered_json(std::string(text))));
}

}  // namespace vesparo::shell
