// Commands of the pedal's device, preset, edit-buffer and bank requests.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"
#include "lib/commands/record_readers.hpp"
#include "lib/device/device_commands.hpp"
#include "lib/device/preset_commands.hpp"

namespace vesparo {

// Rows for the pedal's device, preset, edit-buffer and bank requests. Each row passes from_state,
// so make_row marks every one uses_link, and a call that ends the link drops any of these still
// queued on the command thread.
std::vector<CommandRow> device_command_rows() {
  using namespace command_rows;
  // Every row but screen_capture is short and runs one at a time on the command thread;
  // screen_capture runs as a task. Parameters follow the state in the order the body takes them,
  // and the keys are the page's names, such as streamId and rateDiv. Example: preset_recall with
  // {"slot":3,"footswitch":1} decodes two u8 values, while a slot of 256 fails as an invalid
  // value, expected u8.
  return {
      short_command("device_info", device_info, from_state),
      short_command("status_read", status_read, from_state),
      short_command("engage_ctrl", engage_ctrl, from_state, arg<Bool>("engage")),
      short_command("stream_subscribe", stream_subscribe, from_state, arg<U8>("streamId"),
                    arg<Bool>("enable"), arg<U8>("rateDiv")),
      short_command("param_get", param_get, from_state, arg<U16List>("ids")),
      short_command("param_set", param_set, from_state, arg<std::vector<ParamValue>>("params")),
      short_command("mode_switch_to_storage", mode_switch_to_storage, from_state),
      short_command("reboot", reboot, from_state),
      short_command("echo", echo, from_state, arg<Bytes>("payload")),
      long_command("screen_capture", screen_capture, from_state),
      short_command("preset_meta_read", preset_meta_read, from_state, arg<U8>("slot")),
      short_command("preset_read", preset_read, from_state, arg<U8>("slot")),
      short_command("preset_write", preset_write, from_state, arg<U8>("slot"), arg<Bytes>("vps")),
      short_command("preset_recall", preset_recall, from_state, arg<U8>("slot"),
                    arg<U8>("footswitch")),
      short_command("edit_buffer_read", edit_buffer_read, from_state),
      short_command("edit_buffer_write", edit_buffer_write, from_state, arg<Bytes>("vps")),
      short_command("bank_assign_read", bank_assign_read, from_state),
      short_command("bank_assign_write", bank_assign_write, from_state, arg<U8>("currentBank"),
                    arg<Bytes>("assigns")),
  };
}

}  // namespace vesparo
