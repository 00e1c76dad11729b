// Commands of the pedal's drive: status, ejection, slots, firmware and dropped-file import.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"

namespace vesparo {

std::vector<CommandRow> drive_command_rows() {
  using namespace command_rows;
  return {};
}

}  // namespace vesparo
