/*
 * Decodes a ParamValue list, each element an {id, value} object or an [id, value] pair.
 */
#include "lib/commands/record_readers.hpp"

namespace vesparo {

Result<std::vector<ParamValue>> read_param_values(const ArgValue& value) {
  return ArgumentDecoder<std::vector<ParamValue>>::decode(value);
}

}  // namespace vesparo
