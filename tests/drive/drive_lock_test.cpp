// Commands that write to the pedal's drive wait for one another.

#include "lib/drive/drive_lock.hpp"

#include "drive_fixture.hpp"

namespace vesparo::testing {
namespace {

class DriveLock : public DriveTest {};

TEST_F(DriveLock, DriveWritingCommandsWaitWhileAnotherHoldsTheDrive) {
  write_bytes(library() / "tables" / "t.wav", sine_wav(8192));
  Bytes image = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0, 1};
  write_bytes(library() / "firmware" / "fw.bin", image);
  write_bytes(drive() / "SAMPLE" / "SAMPLE1" / "s.wav", sine_wav(100, 24000));

  std::unique_lock held(drive_write_lock());
  std::vector<std::pair<std::string, std::future<Answer>>> waiting;
  waiting.emplace_back(
      "storage_import_wav",
      call_async(
          "storage_import_wav",
          {{"kind", "table"}, {"slot", 1}, {"path", (library() / "tables" / "t.wav").string()}}));
  waiting.emplace_back("storage_export_slot",
                       call_async("storage_export_slot", {{"kind", "sample"}, {"slot", 1}}));
  waiting.emplace_back("storage_delete_slot",
                       call_async("storage_delete_slot", {{"kind", "table"}, {"slot", 2}}));
  // Reading commands are not held up (checked while no more commands wait than the
  // smallest task pool has workers to spare).
  EXPECT_TRUE(call("storage_slots", {{"kind", "sample"}}).ok);
  waiting.emplace_back(
      "storage_fw_install",
      call_async("storage_fw_install", {{"path", (library() / "firmware" / "fw.bin").string()}}));
  waiting.emplace_back("storage_fw_clear", call_async("storage_fw_clear", Json::object()));

  for (auto& [name, answer] : waiting) {
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << name << " ran while the drive was held";
  }
  held.unlock();
  for (auto& [name, answer] : waiting) {
    // Only a guard against a hung test.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready) << name;
    Answer result = answer.get();
    EXPECT_TRUE(result.ok) << name << ": " << result.error();
  }
}

}  // namespace
}  // namespace vesparo::testing
