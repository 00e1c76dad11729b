// Commands of the link: device listing, connect and disconnect.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"
#include "lib/link/connection.hpp"
#include "lib/link/device_list.hpp"

namespace vesparo {
namespace {

CommandRow link_ending(CommandRow row) {
  row.ends_link = true;
  return row;
}

}  // namespace

std::vector<CommandRow> link_command_rows() {
  using namespace command_rows;
  // Lambdas pick the product's overloads; the others take a transport for tests.
  return {
      short_command("list_hid_devices", [] { return list_hid_devices(); }),
      short_command(
          "connect",
          [](const AppHandle& app, LinkState& state, OptionalText path) {
            return connect(app, state, std::move(path));
          },
          from_app, from_state, arg<OptionalText>("path")),
      link_ending(short_command("disconnect", disconnect, from_state)),
  };
}

}  // namespace vesparo
