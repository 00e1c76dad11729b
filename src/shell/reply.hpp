#pragma once
// How an answer to one call of the page travels back: ok with the result's JSON
// text, or not ok with the error's JSON text (always a JSON string).

#include "base/json_text.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace vesparo::shell {

using Reply = std::function<void(bool ok, std::string json)>;

inline void resolve(const Reply& reply, const nlohmann::ordered_json& value) {
  reply(true, compact_json_text(value));
}

inline void reject(const Reply& reply, std::string_view text) {
  reply(false, compact_json_text(nlohmann::ordered_json(std::string(text))));
}

}  // namespace vesparo::shell
