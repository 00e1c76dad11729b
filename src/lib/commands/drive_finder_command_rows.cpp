// Commands that find and eject the pedal's drive.
// How to add a row: see the top of command_table.cpp.

#include "lib/commands/command_table.hpp"
#include "lib/drive/drive_leftovers.hpp"
#include "lib/drive/drive_lock.hpp"
#include "platform/drive.hpp"

#include <mutex>

namespace vesparo {

namespace {

// Only looks: it waits for no lock, so the page's drive watcher is answered even while
// a long write to the drive runs. A drive just found is first rid of what an
// interrupted write left on it.
Result<std::optional<DriveMount>> msc_status() {
  Result<std::optional<DriveMount>> drive = platform::find_pedal_drive();
  if (drive) remove_drive_leftovers_once(*drive);
  return drive;
}

Result<std::optional<std::string>> msc_eject() {
  std::lock_guard hold(drive_write_lock());
  return platform::eject_pedal_drive();
}

}  // namespace

std::vector<CommandRow> drive_finder_command_rows() {
  using namespace command_rows;
  return {
      long_command("msc_status", msc_status),
      long_command("msc_eject", msc_eject),
  };
}

}  // namespace vesparo
