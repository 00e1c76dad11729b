// Commands of the preset library, backups and Downloads saves.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/backup_file_reader.hpp"
#include "lib/commands/command_table.hpp"
#include "lib/library/backups.hpp"
#include "lib/library/downloads.hpp"
#include "lib/library/library_records.hpp"
#include "lib/library/preset_library.hpp"

namespace vesparo {

// Lists the library commands as table rows, each joining the page's command name with its body
// and, in order, the sources of the body's parameters. Preset contents travel as Bytes members
// such as `vps`. Stored presets are named by `fileName` and backups by `dirName`. Only
// backup_save_all is built as a long command; it takes the stamp, the decoded list of backup files
// and the manifest text.
std::vector<CommandRow> library_command_rows() {
  using namespace command_rows;
  // save_vps and save_capture_png have no from_app marker, so their bodies get only the bytes and
  // the name sent by the page.
  return {
      short_command("library_list", library_list, from_app),
      short_command("library_save", library_save, from_app, arg<Bytes>("vps"), arg<Text>("name")),
      short_command("library_overwrite", library_overwrite, from_app, arg<Text>("fileName"),
                    arg<Bytes>("vps")),
      short_command("library_rename", library_rename, from_app, arg<Text>("fileName"),
                    arg<Bytes>("vps"), arg<Text>("name")),
      short_command("library_delete", library_delete, from_app, arg<Text>("fileName")),
      short_command("library_reveal", library_reveal, from_app),
      short_command("backup_list", backup_list, from_app),
      short_command("backup_read", backup_read, from_app, arg<Text>("dirName")),
      long_command("backup_save_all", backup_save_all, from_app, arg<Text>("stamp"),
                   arg<std::vector<BackupFileIn>>("files"), arg<Text>("manifest")),
      short_command("backup_delete", backup_delete, from_app, arg<Text>("dirName")),
      short_command("save_vps", save_vps, arg<Bytes>("vps"), arg<Text>("name")),
      short_command("save_capture_png", save_capture_png, arg<Bytes>("png"), arg<Text>("name")),
  };
}

}  // namespace vesparo
