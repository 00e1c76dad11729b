// Folders on the pedal's drive and in the library, found afresh on every call.

#include "lib/drive/drive_folders.hpp"
#include "base/text_forms.hpp"

#include "drive_fixture.hpp"

namespace vesparo::testing {
namespace {

// Each test starts with the fixture's simulated pedal in storage mode, its drive visible, and a
// temporary library.
class DriveFolders : public DriveTest {};

// A failed listing becomes a single "error: …" entry, so the comparison shows the error text
// instead of failing before it.
std::vector<std::string> file_names(const Result<std::vector<fs::path>>& paths) {
  std::vector<std::string> names;
  if (!paths) return {"error: " + paths.error()};
  for (const auto& path : *paths) names.push_back(path.filename().string());
  return names;
}

TEST_F(DriveFolders, SlotFoldersAreFoundIgnoringCaseAndNeverMadeUp) {
  // The lowercase renames show that the lookup matches names ignoring case and returns the path as
  // it is spelled on disk.
  fs::rename(drive() / "SAMPLE", drive() / "sample");
  fs::rename(drive() / "sample" / "SAMPLE3", drive() / "sample" / "Sample3");
  fs::remove_all(drive() / "TABLE" / "TABLE4");

  auto sample3 = slot_dir("sample", 3);
  ASSERT_TRUE(sample3) << sample3.error();
  // The outer check is the Result, the inner the optional; a found folder gives both.
  ASSERT_TRUE(*sample3);
  EXPECT_EQ(**sample3, drive() / "sample" / "Sample3");
  auto table10 = slot_dir("table", 10);
  ASSERT_TRUE(table10 && *table10);
  EXPECT_EQ(**table10, drive() / "TABLE" / "TABLE10");
  auto table4 = slot_dir("table", 4);
  ASSERT_TRUE(table4) << table4.error();
  // A missing slot folder is success with no path: the lookup neither creates it nor reports an
  // error.
  EXPECT_FALSE(*table4);

  // A file does not stand in for a folder.
  fs::remove_all(drive() / "TABLE");
  // A regular file named TABLE counts as no TABLE folder, with the hint about formatting.
  write_text(drive() / "TABLE", "not a folder");
  auto unformatted = slot_dir("table", 1);
  ASSERT_FALSE(unformatted);
  EXPECT_EQ(unformatted.error(),
            "no TABLE folder in " + path_text(drive()) + " (drive not formatted by the pedal?)");

  ASSERT_TRUE(pedal_->eject());
  // Slots 0 and 11 are refused first, even for an unknown kind and with the drive gone, so the
  // slot range is checked before the kind and before the mount.
  for (std::uint8_t slot : {0, 11}) {
    for (const char* kind : {"sample", "bogus"}) {
      auto refused = slot_dir(kind, slot);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), fmt::format("slot must be 1-10, got {}", slot));
    }
  }
  // After the slot, the kind is checked before the mount.
  EXPECT_EQ(slot_dir("bogus", 1).error(), "unknown storage kind: bogus");
  EXPECT_EQ(slot_dir("sample", 1).error(), "VESPARO drive is not mounted");
  EXPECT_EQ(drive_firmware_dir().error(), "VESPARO drive is not mounted");
}

TEST_F(DriveFolders, ListingsKeepRegularFilesOfTheExtensionInPathOrder) {
  const fs::path folder = base_ / "listing";
  // The list mixes names that must pass with names that must not: letter case in the extension, a
  // ._ companion, a name that is only ".wav", "c.wave", another extension, and a folder and links
  // that end in .wav.
  for (const char* name : {"b.WAV", "A.wav", "._A.wav", "c.wave", ".wav", "x.txt", "fw.Bin"}) {
    write_text(folder / name, "x");
  }
  fs::create_directories(folder / "d.wav");
  // Links are passed over, never followed, whether they lead to a file or nowhere.
  fs::create_symlink(folder / "A.wav", folder / "link.wav");
  fs::create_symlink(folder / "nowhere", folder / "dangling.wav");

  // Only regular files are kept, matching the extension ignoring case, sorted by byte order: '.'
  // sorts before 'A', and 'A' before 'b'. The companion "._A.wav" is kept, but ".wav" and "c.wave"
  // are not.
  EXPECT_EQ(file_names(list_wav_files(folder)),
            (std::vector<std::string>{"._A.wav", "A.wav", "b.WAV"}));
  EXPECT_EQ(file_names(list_bin_files(folder)), (std::vector<std::string>{"fw.Bin"}));
  // A missing folder is an error that carries the system's text and number, not an empty list.
  EXPECT_EQ(
      file_names(list_bin_files(base_ / "empty-or-not")),
      (std::vector<std::string>{"error: read dir failed: No such file or directory (os error 2)"}));
}

TEST_F(DriveFolders, CompanionFilesGoAndNothingElse) {
  const fs::path folder = drive() / "SAMPLE" / "SAMPLE1";
  // "._" on its own also counts as a companion file, while "_x" lacks the dot and stays.
  for (const char* name : {"._a.wav", "._b.bin", "._", "a.wav", "_x"})
    write_text(folder / name, "x");
  fs::create_directories(folder / "._x");
  write_text(folder / "._x" / "._inner", "x");
  // Removes the ._ files at the folder's top level only: the ._x folder and the file inside it
  // remain.
  remove_apple_double(folder);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"._x", "_x", "a.wav"}));
  EXPECT_EQ(names_in(folder / "._x"), (std::set<std::string>{"._inner"}));
  // Run on a folder that does not exist to show that it returns without failing the test.
  remove_apple_double(base_ / "no-such-folder");
}

TEST_F(DriveFolders, FirmwareFolderIsCreatedOnlyWhenMissing) {
  fs::remove_all(drive() / "Firmware");
  // With no firmware folder on the drive, one named Firmware is created and returned.
  auto created = drive_firmware_dir();
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(*created, drive() / "Firmware");
  EXPECT_TRUE(fs::is_directory(drive() / "Firmware"));

  fs::rename(drive() / "Firmware", drive() / "FIRMWARE");
  // An existing FIRMWARE folder is found ignoring case, and no second folder is made beside it.
  EXPECT_EQ(*drive_firmware_dir(), drive() / "FIRMWARE");
  EXPECT_FALSE(fs::exists(drive() / "Firmware"));

  fs::remove_all(drive() / "FIRMWARE");
  // A file named Firmware blocks creation; the error keeps its prefix and the system's error
  // number.
  write_text(drive() / "Firmware", "a file in the way");
  auto blocked = drive_firmware_dir();
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind("mkdir Firmware failed: ", 0), 0u) << blocked.error();
  EXPECT_NE(blocked.error().find("(os error "), std::string::npos) << blocked.error();
}

TEST_F(DriveFolders, LocalFoldersAreMadeInTheLibraryForKnownKindsOnly) {
  // "firmware" is not a storage kind for this call, and refusing it creates nothing, not even the
  // library folder.
  auto refused = local_kind_dir(app_, "firmware");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "unknown storage kind: firmware");
  EXPECT_FALSE(fs::exists(library()));

  // The kinds map to plural folder names, created on demand inside the library; after these calls
  // the library holds exactly those three folders.
  EXPECT_EQ(*local_kind_dir(app_, "sample"), library() / "samples");
  EXPECT_EQ(*local_kind_dir(app_, "table"), library() / "tables");
  EXPECT_EQ(*local_firmware_dir(app_), library() / "firmware");
  EXPECT_EQ(names_in(library()), (std::set<std::string>{"firmware", "samples", "tables"}));

  fs::remove(library() / "tables");
  // A file where the tables folder belongs makes creation fail with the "create tables dir failed"
  // prefix.
  write_text(library() / "tables", "in the way");
  auto blocked = local_kind_dir(app_, "table");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind("create tables dir failed: ", 0), 0u) << blocked.error();
}

}  // namespace
}  // namespace vesparo::testing
