#include "platform/os_error.hpp"

#include <fmt/format.h>

namespace vesparo::platform {

std::string os_error_text(const std::error_code& error) {
  // Every code here is an errno value, whichever category carried it.
  std::error_code as_errno(error.value(), std::generic_category());
  return fmt::format("{} (os error {})", as_errno.message(), error.value());
}

}  // namespace vesparo::platform
