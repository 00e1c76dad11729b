/*
 * Builds the detail texts a decoder fails with: a value of the wrong kind, or the right kind out
 * of range.
 */
#include "lib/commands/argument_decoders.hpp"

namespace vesparo {

Failure invalid_type(const ArgValue& found, std::string_view expected) {
  return fail("invalid type: {}, expected {}", describe_value(found), expected);
}

Failure invalid_value(const ArgValue& found, std::string_view expected) {
  return fail("invalid value: {}, expected {}", describe_value(found), expected);
}

}  // namespace vesparo
