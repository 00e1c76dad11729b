// What a killed placement left on the pedal's drive goes once the drive is found; what a
// running write may still use, the user's own files and anything behind a link stay.

#include "lib/drive/drive_leftovers.hpp"

#include "drive_fixture.hpp"

#include <chrono>

namespace vesparo::testing {
namespace {

using namespace std::chrono_literals;

void make_file(const fs::path& path, std::chrono::seconds age) {
  write_bytes(path, Bytes{1, 2, 3});
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

class DriveLeftovers : public DriveTest {};

TEST_F(DriveLeftovers, OldTemporariesGoWhenTheDriveIsFoundAndNothingElse) {
  const auto old_age = std::chrono::duration_cast<std::chrono::seconds>(LEFTOVER_MIN_AGE) + 60s;
  make_file(drive() / "SAMPLE/SAMPLE1/.vesparo-00000000000000aa.tmp", old_age);
  make_file(drive() / "TABLE/TABLE10/.vesparo-00000000000000bb.tmp", old_age);
  make_file(drive() / "Firmware/.vesparo-00000000000000cc.tmp", old_age);

  make_file(drive() / "SAMPLE/SAMPLE2/.vesparo-1111111111111111.tmp", 5s);  // may be written
  make_file(drive() / ".vesparo-00000000000000dd.tmp", old_age);            // not a folder of ours
  make_file(drive() / "SAMPLE/SAMPLE1/take.wav", old_age);
  make_file(base_ / "outside/.vesparo-00000000000000ee.tmp", old_age);
  fs::remove_all(drive() / "TABLE/TABLE3");
  fs::create_directory_symlink(base_ / "outside", drive() / "TABLE/TABLE3");

  Answer status = call("msc_status");
  ASSERT_TRUE(status.ok) << status.error();
  ASSERT_TRUE(status.value.is_object()) << status.value;

  EXPECT_EQ(names_in(drive() / "SAMPLE/SAMPLE1"), std::set<std::string>{"take.wav"});
  EXPECT_TRUE(fs::is_empty(drive() / "TABLE/TABLE10"));
  EXPECT_TRUE(fs::is_empty(drive() / "Firmware"));
  EXPECT_TRUE(fs::exists(drive() / "SAMPLE/SAMPLE2/.vesparo-1111111111111111.tmp"));
  EXPECT_TRUE(fs::exists(drive() / ".vesparo-00000000000000dd.tmp"));
  EXPECT_TRUE(fs::exists(base_ / "outside/.vesparo-00000000000000ee.tmp"));

  // Once for each mounting: the watcher's later looks do not walk the drive again.
  make_file(drive() / "Firmware/.vesparo-00000000000000ff.tmp", old_age);
  ASSERT_TRUE(call("msc_status").ok);
  EXPECT_TRUE(fs::exists(drive() / "Firmware/.vesparo-00000000000000ff.tmp"));
}

// A placement killed once its file was whole but before the old files went is finished
// once the drive is found, however recent: one file per folder, the new one.
TEST_F(DriveLeftovers, APlacedFileWaitingForItsNameReplacesTheOldOnes) {
  make_file(drive() / "Firmware/old.bin", 5s);
  make_file(drive() / "Firmware/._old.bin", 5s);
  write_bytes(drive() / "Firmware/new.bin.vesparo-placed", Bytes{7});
  make_file(drive() / "TABLE/TABLE2/a.wav", 5s);
  write_bytes(drive() / "TABLE/TABLE2/b.wav.vesparo-placed", Bytes{8});
  make_file(drive() / "SAMPLE/SAMPLE4/c.wav", 5s);

  ASSERT_TRUE(call("msc_status").ok);
  EXPECT_EQ(names_in(drive() / "Firmware"), std::set<std::string>{"new.bin"});
  EXPECT_EQ(read_bytes(drive() / "Firmware/new.bin"), Bytes{7});
  EXPECT_EQ(names_in(drive() / "TABLE/TABLE2"), std::set<std::string>{"b.wav"});
  EXPECT_EQ(names_in(drive() / "SAMPLE/SAMPLE4"), std::set<std::string>{"c.wav"});
}

}  // namespace
}  // namespace vesparo::testing
