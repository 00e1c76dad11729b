// Commands of the pedal's drive slots, the local sample, table and firmware folders,
// firmware placement and the dropped-file import.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"
#include "lib/commands/drop_item_reader.hpp"
#include "lib/drive/firmware_commands.hpp"
#include "lib/drive/slot_commands.hpp"
#include "lib/local/dropped_files.hpp"
#include "lib/local/local_wav_commands.hpp"

namespace vesparo {

// Lists the drive-side commands as table rows. Each row joins the name the page calls with its
// body and with markers saying where each of the body's parameters comes from. long_command and
// short_command build the two kinds of row. The local-folder, import and export rows take the app
// handle, while slot listing and deletion and firmware status and clearing take only page
// arguments or none.
std::vector<CommandRow> drive_command_rows() {
  using namespace command_rows;
  // The markers follow the body's parameter order: from_app supplies the app handle, and
  // arg<T>(key) takes the named member of the page's JSON arguments decoded as T. For example,
  // storage_import_wav gets the app, then kind, slot, path and an optional method.
  return {
      long_command("storage_slots", storage_slots, arg<Text>("kind")),
      long_command("storage_export_slot", storage_export_slot, from_app, arg<Text>("kind"),
                   arg<U8>("slot")),
      long_command("storage_delete_slot", storage_delete_slot, arg<Text>("kind"), arg<U8>("slot")),
      long_command("storage_import_wav", storage_import_wav, from_app, arg<Text>("kind"),
                   arg<U8>("slot"), arg<Text>("path"), arg<OptionalText>("method")),
      long_command("storage_local_list", storage_local_list, from_app, arg<Text>("kind"),
                   arg<OptionalText>("method")),
      short_command("storage_local_reveal", storage_local_reveal, from_app, arg<Text>("kind")),
      long_command("storage_fw_status", storage_fw_status),
      long_command("storage_fw_install", storage_fw_install, from_app, arg<Text>("path")),
      long_command("storage_fw_clear", storage_fw_clear),
      long_command("storage_fw_local_list", storage_fw_local_list, from_app),
      short_command("storage_fw_local_reveal", storage_fw_local_reveal, from_app),
      long_command("import_dropped", import_dropped, from_app, arg<std::vector<DropItem>>("items"),
                   arg<OptionalText>("method")),
  };
}

}  // namespace vesparo
