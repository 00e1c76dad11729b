#pragma once
// Updates travel over HTTPS only: a plain address is refused before anything is sent.

#include "base/result.hpp"

#include <string_view>

namespace vesparo::update {

bool is_https_address(std::string_view address);

// `what` names the address in the refusal, e.g. "the update endpoint".
Result<void> require_https(std::string_view address, std::string_view what);

}  // namespace vesparo::update
