/*
 * Checks that an address uses the https scheme, and require_https turns a refusal into an error
 * that names the address.
 */
#include "lib/update/https_only.hpp"

#include <algorithm>
#include <cctype>

namespace vesparo::update {

bool is_https_address(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  return address.size() > scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), address.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

Result<void> require_https(std::string_view address, std::string_view what) {
  if (is_https_address(address)) return {};
  return fail("refusing {} {}: updates travel only over HTTPS", what, address);
}

}  // namespace vesparo::update
