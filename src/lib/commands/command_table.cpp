// The command table: one row per command, in one file of rows per group
// (link_command_rows.cpp, device_command_rows.cpp, library_command_rows.cpp,
// drive_command_rows.cpp, drive_finder_command_rows.cpp).
//
// Adding a command is adding one row to its group's list, for example
//
//   short_command("library_save", library_save, from_app, arg<Bytes>("vps"), arg<Text>("name")),
//   long_command("storage_slots", storage_slots, arg<Text>("kind")),
//
// with the body's header included at the top of the group file. List the
// parameters in the order the body takes them: `from_app` (const AppHandle&),
// `from_state` (LinkState&), then `arg<Type>("key")` for each named argument.
// Types: U8, Bool, Text, OptionalText, Bytes, U16List, std::vector<ParamValue>;
// another argument type (a record list) needs an ArgumentDecoder<T>
// specialisation (see record_readers.hpp for two-member records). The body
// returns Result<void> (answered null) or Result<T>; T is written as JSON through
// its to_json, std::optional<T> as null when empty. Use long_command for work
// on the drive or anything else that may take long; it runs on the task pool.
// The room's library links every room whose bodies rows name (see its
// CMakeLists.txt); a body from another room needs that room added there.

#include "lib/commands/command_table.hpp"

#include <stdexcept>

namespace vesparo {

CommandTable::CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!index_.emplace(rows_[i].name, i).second) {
      throw std::logic_error("command listed twice: " + rows_[i].name);
    }
  }
}

const CommandRow* CommandTable::find(std::string_view name) const {
  auto found = index_.find(name);
  return found == index_.end() ? nullptr : &rows_[found->second];
}

const CommandTable& command_table() {
  static const CommandTable table = [] {
    std::vector<CommandRow> rows;
    for (auto group : {link_command_rows, device_command_rows, library_command_rows,
                       drive_command_rows, drive_finder_command_rows}) {
      for (auto& row : group()) rows.push_back(std::move(row));
    }
    return CommandTable(std::move(rows));
  }();
  return table;
}

}  // namespace vesparo
