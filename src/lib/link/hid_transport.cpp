/*
 * Prefixes the HID library's error text, with a fallback for none.
 */
#include "lib/link/hid_transport.hpp"

namespace vesparo {

std::string library_error_text(std::optional<std::string> message) {
  return "hidapi error: " + message.value_or("(could not get error message)");
}

}  // namespace vesparo
