#pragma once
// How decoding refusals name the value that came, in the JSON decoder's words:
// "integer `5`", "floating point `1.0`", "string \"x\"", "null", "sequence", "map".

#include "lib/commands/argument_value.hpp"

#include <string>

namespace vesparo {

std::string describe_value(const ArgValue& value);

// A double the way the decoder prints it: shortest digits that read back the
// same, never an exponent, and a whole number keeping ".0".
std::string decimal_with_point(double value);

}  // namespace vesparo
