#pragma once
// How a failed system call of the drive finder and ejector reads: the step (a call's
// name, or "open {}" with the path) and the errno value.

#include "base/result.hpp"

#include <string_view>

namespace vesparo::platform {

inline Failure failed_call(std::string_view step, int error_number) {
  return fail("{} failed (os error {})", step, error_number);
}

}  // namespace vesparo::platform
