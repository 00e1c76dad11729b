// The product's table: only names the page knows, each running where it must.

#include "lib/commands/command_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vesparo {
namespace {

const std::set<std::string> LONG_COMMANDS = {
    "msc_status",          "msc_eject",          "storage_slots",
    "storage_export_slot", "storage_local_list", "storage_import_wav",
    "storage_delete_slot", "storage_fw_status",  "storage_fw_local_list",
    "storage_fw_install",  "storage_fw_clear",   "backup_save_all",
    "import_dropped",      "screen_capture",
};

const std::set<std::string> SHORT_COMMANDS = {
    "list_hid_devices",
    "connect",
    "disconnect",
    "device_info",
    "status_read",
    "engage_ctrl",
    "stream_subscribe",
    "param_get",
    "param_set",
    "mode_switch_to_storage",
    "reboot",
    "echo",
    "preset_meta_read",
    "preset_read",
    "preset_write",
    "preset_recall",
    "edit_buffer_read",
    "edit_buffer_write",
    "bank_assign_read",
    "bank_assign_write",
    "library_list",
    "library_save",
    "library_overwrite",
    "library_rename",
    "library_delete",
    "library_reveal",
    "backup_list",
    "backup_read",
    "backup_delete",
    "save_vps",
    "save_capture_png",
    "storage_local_reveal",
    "storage_fw_local_reveal",
};

TEST(ProductCommandTable, HoldsOnlyKnownNamesEachRunningWhereItMust) {
  for (const auto& row : command_table().rows()) {
    if (LONG_COMMANDS.count(row.name)) {
      EXPECT_EQ(row.runs, Runs::as_task) << row.name;
    } else {
      EXPECT_TRUE(SHORT_COMMANDS.count(row.name)) << "not a command of the page: " << row.name;
      EXPECT_EQ(row.runs, Runs::on_caller) << row.name;
    }
  }
  // And every command the page relies on is there.
  EXPECT_EQ(LONG_COMMANDS.size() + SHORT_COMMANDS.size(), 47u);
  for (const auto& names : {LONG_COMMANDS, SHORT_COMMANDS}) {
    for (const auto& name : names) EXPECT_NE(command_table().find(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace vesparo
