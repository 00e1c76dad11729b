// The product's table: only names the page knows, each running where it must.

#include "lib/commands/command_table.hpp"
#include "command_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesparo {
namespace {

// Names the table must mark Runs::as_task. Every other row must be in SHORT_COMMANDS and be marked
// Runs::on_caller.
const std::set<std::string> LONG_COMMANDS = {
    "msc_status",          "msc_eject",          "storage_slots",
    "storage_export_slot", "storage_local_list", "storage_import_wav",
    "storage_delete_slot", "storage_fw_status",  "storage_fw_local_list",
    "storage_fw_install",  "storage_fw_clear",   "backup_save_all",
    "import_dropped",      "screen_capture",
};

// Every other name the page may call. Together with LONG_COMMANDS this makes 14 plus 33, which is
// 47 names.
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
    // LONG_COMMANDS is checked first, so a name placed in both sets would be required to run as a
    // task.
    if (LONG_COMMANDS.count(row.name)) {
      EXPECT_EQ(row.runs, Runs::as_task) << row.name;
    } else {
      EXPECT_TRUE(SHORT_COMMANDS.count(row.name)) << "not a command of the page: " << row.name;
      EXPECT_EQ(row.runs, Runs::on_caller) << row.name;
    }
  }
  // And every command the page relies on is there.
  EXPECT_EQ(LONG_COMMANDS.size() + SHORT_COMMANDS.size(), 47u);
  // The first loop only sees rows that exist, so a command missing from the table shows up only
  // here, through find returning null.
  for (const auto& names : {LONG_COMMANDS, SHORT_COMMANDS}) {
    for (const auto& name : names) EXPECT_NE(command_table().find(name), nullptr) << name;
  }
}

// The named arguments of every command that takes any, in the order its body takes
// them, each with the word the decoder expects: the keys and types the page sends.
const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
    NAMED_ARGUMENTS = {
        {"connect", {{"path", "a string"}}},
        {"engage_ctrl", {{"engage", "a boolean"}}},
        {"stream_subscribe", {{"streamId", "u8"}, {"enable", "a boolean"}, {"rateDiv", "u8"}}},
        {"param_get", {{"ids", "a sequence"}}},
        {"param_set", {{"params", "a sequence"}}},
        {"echo", {{"payload", "a sequence"}}},
        {"preset_meta_read", {{"slot", "u8"}}},
        {"preset_read", {{"slot", "u8"}}},
        {"preset_write", {{"slot", "u8"}, {"vps", "a sequence"}}},
        {"preset_recall", {{"slot", "u8"}, {"footswitch", "u8"}}},
        {"edit_buffer_write", {{"vps", "a sequence"}}},
        {"bank_assign_write", {{"currentBank", "u8"}, {"assigns", "a sequence"}}},
        {"library_save", {{"vps", "a sequence"}, {"name", "a string"}}},
        {"library_overwrite", {{"fileName", "a string"}, {"vps", "a sequence"}}},
        {"library_rename", {{"fileName", "a string"}, {"vps", "a sequence"}, {"name", "a string"}}},
        {"library_delete", {{"fileName", "a string"}}},
        {"backup_read", {{"dirName", "a string"}}},
        {"backup_save_all",
         {{"stamp", "a string"}, {"files", "a sequence"}, {"manifest", "a string"}}},
        {"backup_delete", {{"dirName", "a string"}}},
        {"save_vps", {{"vps", "a sequence"}, {"name", "a string"}}},
        {"save_capture_png", {{"png", "a sequence"}, {"name", "a string"}}},
        {"storage_slots", {{"kind", "a string"}}},
        {"storage_export_slot", {{"kind", "a string"}, {"slot", "u8"}}},
        {"storage_delete_slot", {{"kind", "a string"}, {"slot", "u8"}}},
        {"storage_import_wav",
         {{"kind", "a string"}, {"slot", "u8"}, {"path", "a string"}, {"method", "a string"}}},
        {"storage_local_list", {{"kind", "a string"}, {"method", "a string"}}},
        {"storage_local_reveal", {{"kind", "a string"}}},
        {"storage_fw_install", {{"path", "a string"}}},
        {"import_dropped", {{"items", "a sequence"}, {"method", "a string"}}},
};

// Gives a value the decoder accepts for each type word: 1 for u8, true, "x", and an empty array
// for "a sequence". The test uses it to get past a key and reach the next one.
nlohmann::json acceptable(const std::string& expected) {
  if (expected == "u8") return 1;
  if (expected == "a boolean") return true;
  if (expected == "a string") return "x";
  return nlohmann::json::array();
}

// Each key in turn is sent as an object, which no argument type takes, after the keys
// before it with acceptable values: the refusal names that key and its type, and no
// body runs.
TEST(ProductCommandTable, TakesEachArgumentByItsKeyAndTypeInOrder) {
  testing::CommandFixture fixture;
  std::vector<std::string> expected;
  // Arguments build up key by key. For keys a, b and c the test sends {a:{}}, then {a:ok,b:{}},
  // then {a:ok,b:ok,c:{}}, and expects one refusal naming a, then b, then c.
  for (const auto& [command, keys] : NAMED_ARGUMENTS) {
    nlohmann::json arguments = nlohmann::json::object();
    for (const auto& [key, word] : keys) {
      arguments[key] = nlohmann::json::object();
      // call only reports that the name was found. Long commands answer later from a task, so
      // answers are collected after the loops.
      ASSERT_TRUE(fixture.call(command_table(), command, arguments.dump())) << command;
      // The expected text is err: followed by the message encoded as a JSON string, the same form
      // the other rejections in these tests take.
      expected.push_back("err:" + nlohmann::json("invalid args `" + key + "` for command `" +
                                                 command + "`: invalid type: map, expected " + word)
                                      .dump());
      arguments[key] = acceptable(word);
    }
  }
  // Long commands may answer in any order, so the check compares multisets rather than sequences.
  ASSERT_TRUE(fixture.answers.wait_for(expected.size()));
  std::multiset<std::string> answered;
  for (const auto& answer : fixture.answers.answers()) answered.insert(answer.brief());
  EXPECT_EQ(answered, std::multiset<std::string>(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace vesparo
