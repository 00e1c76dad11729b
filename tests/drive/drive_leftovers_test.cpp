// What a killed placement left on the pedal's drive goes once the drive is found; what a
// running write may still use, the user's own files and anything behind a link stay.

#include "lib/drive/drive_leftovers.hpp"

#include "drive_fixture.hpp"

#include <chrono>
#include <cstring>
#include <map>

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

// What the clean-up finds in a folder, planted by hand: a pending file is finished only
// when it passes the check its write made and is newer than the files it would replace;
// otherwise the loadable files stay, and of the pending entries only plain files go.
struct Plant {
  std::string name;
  Bytes content;
  std::chrono::seconds age = 0s;
  enum { file, folder, link } type = file;
};

struct CleanUpRow {
  std::string label;
  std::string folder;
  std::vector<Plant> planted;
  std::set<std::string> left;
  // The loadable file that must remain, and whose planted content it must hold.
  std::string survivor;
  std::string survivor_from;
};

Bytes sample_file() {
  return sine_wav(2000, 48000, 220.0f, "0,1999,220.00");
}
Bytes table_file() {
  return sine_wav(8192, 48000);
}
Bytes firmware_file(std::uint8_t fill) {
  Bytes bytes = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  bytes.resize(8 + 4096, fill);
  return bytes;
}
Bytes cut(Bytes bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}
Bytes riff_size(Bytes bytes, std::uint32_t size) {
  std::memcpy(bytes.data() + 4, &size, 4);
  return bytes;
}

TEST_F(DriveLeftovers, APendingFileIsFinishedOnlyWhenWholeCheckedAndNewer) {
  const std::string SLOT = "SAMPLE/SAMPLE1";
  const std::string PENDING = "x.wav.vesparo-placed";
  const Plant good{"good.wav", sample_file(), 60s};
  const std::vector<CleanUpRow> rows = {
      {"0-byte", SLOT, {good, {PENDING, {}}}, {"good.wav"}, "good.wav", "good.wav"},
      {"garbage", SLOT, {good, {PENDING, Bytes(5000, 0x41)}}, {"good.wav"}, "good.wav", "good.wav"},
      {"truncated",
       SLOT,
       {good, {PENDING, cut(sample_file())}},
       {"good.wav"},
       "good.wav",
       "good.wav"},
      {"lying size",
       SLOT,
       {good, {PENDING, riff_size(sample_file(), 0xFFFFFFFF)}},
       {"good.wav"},
       "good.wav",
       "good.wav"},
      {"older than the loadable file",
       SLOT,
       {{"good.wav", sample_file(), 5s}, {PENDING, sample_file(), 3600s}},
       {"good.wav"},
       "good.wav",
       "good.wav"},
      // FAT keeps times in 2-second steps, so a tie is likely: the loadable file wins.
      {"as old as the loadable file",
       SLOT,
       {good, {PENDING, sample_file(), 60s}},
       {"good.wav"},
       "good.wav",
       "good.wav"},
      {"newer and whole, alone", SLOT, {{PENDING, sample_file()}}, {"x.wav"}, "x.wav", PENDING},
      {"newer and whole, beside the old",
       SLOT,
       {good, {PENDING, sample_file()}},
       {"x.wav"},
       "x.wav",
       PENDING},
      {"several of one kind",
       SLOT,
       {good,
        {"a.wav.vesparo-placed", sample_file(), 30s},
        {"b.wav.vesparo-placed", sample_file(), 10s},
        {"c.wav.vesparo-placed", Bytes(100, 0)}},
       {"b.wav"},
       "b.wav",
       "b.wav.vesparo-placed"},
      {"of the wrong kind",
       SLOT,
       {good, {"x.bin.vesparo-placed", firmware_file(1)}},
       {"good.wav"},
       "good.wav",
       "good.wav"},
      {"a sample in a table slot",
       "TABLE/TABLE1",
       {{"good.wav", table_file(), 60s}, {PENDING, sample_file()}},
       {"good.wav"},
       "good.wav",
       "good.wav"},
      {"a table alone", "TABLE/TABLE1", {{PENDING, table_file()}}, {"x.wav"}, "x.wav", PENDING},
      {"a pending folder",
       SLOT,
       {good, {PENDING, {}, 0s, Plant::folder}},
       {"good.wav", PENDING},
       "good.wav",
       "good.wav"},
      {"a pending link",
       SLOT,
       {good, {PENDING, {}, 0s, Plant::link}},
       {"good.wav", PENDING},
       "good.wav",
       "good.wav"},
      {"0-byte image",
       "Firmware",
       {{"fw.bin", firmware_file(1), 60s}, {"new.bin.vesparo-placed", {}}},
       {"fw.bin"},
       "fw.bin",
       "fw.bin"},
      {"9-byte image",
       "Firmware",
       {{"fw.bin", firmware_file(1), 60s},
        {"new.bin.vesparo-placed", Bytes{0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0, 1}}},
       {"fw.bin"},
       "fw.bin",
       "fw.bin"},
      {"day-old image",
       "Firmware",
       {{"fw.bin", firmware_file(1), 60s}, {"new.bin.vesparo-placed", firmware_file(2), 86400s}},
       {"fw.bin"},
       "fw.bin",
       "fw.bin"},
      {"newer image",
       "Firmware",
       {{"fw.bin", firmware_file(1), 60s}, {"new.bin.vesparo-placed", firmware_file(2)}},
       {"new.bin"},
       "new.bin",
       "new.bin.vesparo-placed"},
  };
  const fs::path outside = base_ / "outside.wav";
  write_bytes(outside, sample_file());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path folder = drive() / row.folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::map<std::string, Bytes> planted;
    // One moment for the whole row, so that equal ages are equal times.
    const auto planted_at = fs::file_time_type::clock::now();
    for (const auto& plant : row.planted) {
      const fs::path path = folder / plant.name;
      if (plant.type == Plant::folder) {
        fs::create_directory(path);
      } else if (plant.type == Plant::link) {
        fs::create_symlink(outside, path);
      } else {
        write_bytes(path, plant.content);
        fs::last_write_time(path, planted_at - plant.age);
        planted[plant.name] = plant.content;
      }
    }
    remove_drive_leftovers(drive());
    EXPECT_EQ(names_in(folder), row.left);
    EXPECT_EQ(read_bytes(folder / row.survivor), planted[row.survivor_from]);
  }
  EXPECT_EQ(read_bytes(outside), sample_file());
}

}  // namespace
}  // namespace vesparo::testing
