#pragma once
// The argument record of `import_dropped`: {"path": ..., "kind": ...} or [path, kind],
// with a member given twice refused like in every other record.

#include "lib/commands/record_readers.hpp"
#include "lib/drive/drive_records.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vesparo {

template <>
struct ArgumentDecoder<DropItem> {
  static Result<DropItem> decode(const ArgValue& value) {
    return read_two_member_record<std::string, std::string>(
        value, "DropItem", "path", "kind", [](std::string path, std::string kind) {
          return DropItem{std::move(path), std::move(kind)};
        });
  }
};

Result<std::vector<DropItem>> read_drop_items(const ArgValue& value);

}  // namespace vesparo
