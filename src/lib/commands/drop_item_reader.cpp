/*
 * Decodes the `import_dropped` item list, reading each element with the DropItem record reader.
 */
#include "lib/commands/drop_item_reader.hpp"

namespace vesparo {

Result<std::vector<DropItem>> read_drop_items(const ArgValue& value) {
  return ArgumentDecoder<std::vector<DropItem>>::decode(value);
}

}  // namespace vesparo
