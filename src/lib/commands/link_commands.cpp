// Commands of the link: device listing, connect and disconnect.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"

namespace vesparo {

std::vector<CommandRow> link_command_rows() {
  using namespace command_rows;
  return {};
}

}  // namespace vesparo
