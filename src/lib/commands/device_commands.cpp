// Commands of the pedal's device, preset, edit-buffer and bank commands.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"

namespace vesparo {

std::vector<CommandRow> device_command_rows() {
  using namespace command_rows;
  return {};
}

}  // namespace vesparo
