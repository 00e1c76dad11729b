// Backup folders, through the dispatcher, on a temporary data folder.

#include "library_fixture.hpp"

#include "lib/library/backups.hpp"

#include <chrono>
#include <cstring>
#include <fstream>

namespace vesparo::testing {
namespace {

using namespace std::chrono;

// Builds the object form of a file row; the array form ["name", bytes] is accepted too, as the
// first test shows.
Json file_in(const std::string& name, const Bytes& bytes) {
  return {{"file_name", name}, {"vps", byte_array(bytes)}};
}

class BackupTest : public LibraryTest {
 protected:
  // Goes through the dispatcher, so argument checks and error texts are those a page would get.
  Answer save_all(const std::string& stamp, const Json& files, const std::string& manifest) {
    return call("backup_save_all", {{"stamp", stamp}, {"files", files}, {"manifest", manifest}});
  }

  // Entries of the library folder that are not the backups themselves: a failed backup
  // must leave nothing behind, hidden or not.
  std::set<std::string> leftovers() {
    // Looks one level deep only, skipping "backups", so a hidden temporary left beside it is
    // caught.
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(library())) {
      if (entry.path().filename() != "backups") found.insert(entry.path().filename().string());
    }
    return found;
  }
};

TEST_F(BackupTest, SavedBackupIsListedWithItsManifestUnparsedAndReadBack) {
  // Not even valid JSON: the manifest is the page's business and passes through as is.
  const std::string manifest = "{ \"slots\" :[1,\n 2] ,\"note\":\"caf\xC3\xA9 \\u00e9\" ";
  Answer saved = save_all("2026-03-04 05.06.07",
                          Json::array({file_in("000 Lead.vps", image(1)),
                                       Json::array({"001 Pad.vps", byte_array(image(2))})}),
                          manifest);
  ASSERT_TRUE(saved.ok) << saved.error();
  fs::path folder = backups() / "2026-03-04 05.06.07";
  EXPECT_EQ(saved.value, folder.string());
  EXPECT_EQ(tree(folder), (std::set<std::string>{"000 Lead.vps", "001 Pad.vps", "manifest.json"}));
  EXPECT_EQ(read_bytes(folder / "manifest.json"), Bytes(manifest.begin(), manifest.end()));

  Answer listed = call("backup_list");
  ASSERT_EQ(listed.value.size(), 1u) << listed.value.dump();
  const Json& entry = listed.value[0];
  EXPECT_EQ(entry["dir_name"], "2026-03-04 05.06.07");
  EXPECT_EQ(entry["path"], folder.string());
  EXPECT_EQ(entry["manifest"], manifest);
  std::vector<std::string> keys;
  for (const auto& member : entry.items()) keys.push_back(member.key());
  // The listing's keys are checked in order, not just by presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"dir_name", "path", "manifest", "modified_ms"}));

  // The read takes dirName, while the listing names the same field dir_name.
  Answer read = call("backup_read", {{"dirName", "2026-03-04 05.06.07"}});
  ASSERT_TRUE(read.ok) << read.error();
  ASSERT_EQ(read.value.size(), 2u);
  for (const Json& file : read.value) {
    // The files' order is not assumed, so the expected image is chosen by each file's name.
    EXPECT_EQ(file.begin().key(), "file_name");
    EXPECT_EQ(file["vps"], byte_array(image(file["file_name"] == "000 Lead.vps" ? 1 : 2)));
  }
}

TEST_F(BackupTest, ArgumentsAreCheckedInOrderBeforeAnythingIsCreated) {
  const Json three = Json::array(
      {file_in("A.vps", image(1)), file_in("B.vps", image(2)), file_in("C.vps", image(3, 255))});
  // Stamp, names and sizes are all valid except C.vps's 255 bytes.
  EXPECT_EQ(save_all("s", three, "{}").error(), "C.vps: vps must be 256 bytes, got 255");
  // With C.vps still short, the stamp's error wins, so the stamp is checked before any file.
  EXPECT_EQ(save_all("a/b", three, "{}").error(), "bad stamp: \"a/b\"");
  // Both rows are bad (B has no .vps and 3 bytes), and the first row's name is what is reported.
  EXPECT_EQ(
      save_all("s", Json::array({file_in("../x.vps", image(1)), file_in("B", image(1, 3))}), "{}")
          .error(),
      "bad file name: \"../x.vps\"");
  // No refusal has created even the data folder.
  EXPECT_FALSE(fs::exists(data_home_));
}

TEST_F(BackupTest, EdgeCasesOfSaving) {
  // With no files the backup still gets a folder, holding manifest.json alone.
  Answer empty = save_all("empty", Json::array(), "[]");
  ASSERT_TRUE(empty.ok) << empty.error();
  EXPECT_EQ(tree(backups() / "empty"), std::set<std::string>{"manifest.json"});

  // One file per name and at most one per slot, or nothing is written: a second row of a
  // name (in any case, the manifest's included) would replace the first.
  Json slots = Json::array();
  // 129 rows, one over the limit of 128.
  for (int slot = 0; slot < 129; ++slot) {
    slots.push_back(file_in(std::to_string(slot) + ".vps", image(1)));
  }
  // Duplicates are compared without regard to case: "X.VPS" clashes with "x.vps", and
  // "Manifest.json" with the manifest's own name. The error names the later row.
  const struct {
    Json files;
    std::string error;
  } refused[] = {
      {Json::array(
           {file_in("X.vps", image(1)), file_in("Y.vps", image(2)), file_in("X.vps", image(3))}),
       "duplicate file name: \"X.vps\""},
      {Json::array({file_in("x.vps", image(1)), file_in("X.VPS", image(2))}),
       "duplicate file name: \"X.VPS\""},
      {Json::array({file_in("Manifest.json", image(1))}), "duplicate file name: \"Manifest.json\""},
      {slots, "too many files: 129 (a backup holds at most 128)"},
  };
  for (const auto& row : refused) {
    EXPECT_EQ(save_all("twice", row.files, "M").error(), row.error) << row.files.dump();
  }
  // Every refused row used the stamp "twice", and none left a folder.
  EXPECT_FALSE(fs::exists(backups() / "twice"));
  // 128 rows remain, and the folder holds 128 presets plus manifest.json, hence 129.
  slots.erase(slots.end() - 1);
  Answer full = save_all("full", slots, "M");
  ASSERT_TRUE(full.ok) << full.error();
  EXPECT_EQ(tree(backups() / "full").size(), 129u);

  // One byte over the bound is refused, and no folder is created.
  EXPECT_EQ(save_all("big", Json::array(), std::string(BACKUP_MANIFEST_MAX_BYTES + 1, ' ')).error(),
            "manifest too large (1048577 bytes, at most 1048576)");
  EXPECT_FALSE(fs::exists(backups() / "big"));
  // Exactly at the bound, the manifest is accepted and written whole.
  Answer largest = save_all("largest", Json::array(), std::string(BACKUP_MANIFEST_MAX_BYTES, ' '));
  ASSERT_TRUE(largest.ok) << largest.error();
  EXPECT_EQ(fs::file_size(backups() / "largest" / "manifest.json"), BACKUP_MANIFEST_MAX_BYTES);
}

// Two backups within one second of the stamp each get a folder of their own; nothing is
// merged into what already holds the name.
TEST_F(BackupTest, ATakenStampGetsTheNextFreeName) {
  // A plain file and a folder already take names that a stamp would use.
  write_text(backups() / "plain file", "");
  fs::create_directories(backups() / "s-2");
  // The first save gets "s". The second finds "s-2" taken by the folder and moves on to "s-3", and
  // the third gets "s-4". Each manifest holds its expected name, so it shows which save wrote it.
  for (const char* expected : {"s", "s-3", "s-4"}) {
    Answer saved = save_all("s", Json::array({file_in("Y.vps", image(4))}), expected);
    ASSERT_TRUE(saved.ok) << saved.error();
    EXPECT_EQ(saved.value, (backups() / expected).string());
    EXPECT_EQ(read_bytes(backups() / expected / "manifest.json"),
              Bytes(expected, expected + std::strlen(expected)));
  }
  // A plain file takes a name as surely as a folder does.
  EXPECT_EQ(save_all("plain file", Json::array(), "").value, (backups() / "plain file-2").string());
  EXPECT_TRUE(fs::is_empty(backups() / "s-2"));
  // Lists s, s-3, s-4 and "plain file-2": "s-2" has no manifest, and "plain file" is no folder.
  EXPECT_EQ(call("backup_list").value.size(), 4u);
}

TEST_F(BackupTest, AFailureHalfWayLeavesNoFolderBehind) {
  // The third name is valid but too long for the file system.
  const std::string too_long = std::string(300, 'L') + ".vps";
  Answer answer = save_all("half",
                           Json::array({file_in("A.vps", image(1)), file_in("B.vps", image(2)),
                                        file_in(too_long, image(3))}),
                           "{}");
  EXPECT_EQ(answer.error(), "write " + too_long + " failed: File name too long (os error 36)");
  EXPECT_FALSE(fs::exists(backups() / "half"));
  // The two files already written and any temporary are gone too.
  EXPECT_EQ(leftovers(), std::set<std::string>{});
  // The stamp is still free.
  EXPECT_TRUE(save_all("half", Json::array({file_in("A.vps", image(1))}), "{}").ok);
}

// Whatever takes or changes a file of the backup once it is written (another program
// clearing what it takes for leftovers, a sync tool) makes the save fail, and no part of
// the backup is left to be listed or restored.
TEST_F(BackupTest, ABackupNotWholeOnceInPlaceIsNotSaved) {
  const struct {
    const char* meddling;
    void (*apply)(const fs::path& folder);
    const char* named;
  } meddlings[] = {
      {"a preset file removed", [](const fs::path& folder) { fs::remove(folder / "B.vps"); },
       "B.vps"},
      {"a preset file cut short",
       [](const fs::path& folder) { fs::resize_file(folder / "A.vps", 200); }, "A.vps"},
      {"a preset file's bytes changed",
       [](const fs::path& folder) { std::ofstream(folder / "B.vps") << std::string(256, 'x'); },
       "B.vps"},
      {"the manifest removed", [](const fs::path& folder) { fs::remove(folder / "manifest.json"); },
       "manifest.json"},
      {"the manifest changed",
       [](const fs::path& folder) { std::ofstream(folder / "manifest.json") << "{ }"; },
       "manifest.json"},
  };
  // Called directly rather than through the dispatcher, so the hook can meddle after the folder is
  // placed.
  const std::vector<BackupFileIn> files = {{"A.vps", image(1)}, {"B.vps", image(2)}};
  for (const auto& meddling : meddlings) {
    SCOPED_TRACE(meddling.meddling);
    fs::path placed;
    Result<std::string> saved =
        backup_save_all_observed(app_, "stamp", files, "{}", [&](const fs::path& folder) {
          placed = folder;
          meddling.apply(folder);
        });
    EXPECT_EQ(placed, backups() / "stamp");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), std::string("backup stamp not saved: ") + meddling.named +
                                 " was missing or changed after it was written");
    // The same stamp is reused by each row, which works only because a failed save leaves nothing.
    EXPECT_EQ(tree(backups()), std::set<std::string>{});
    EXPECT_EQ(leftovers(), std::set<std::string>{});
  }
  EXPECT_EQ(call("backup_list").value, Json::array());
}

TEST_F(BackupTest, ListingSkipsWhatIsNoReadableBackupNewestFirst) {
  EXPECT_EQ(call("backup_list").value, Json::array());
  EXPECT_FALSE(fs::exists(backups()));  // listing creates no "backups" folder

  auto backup = [&](const std::string& name, const std::string& manifest, sys_seconds when) {
    fs::create_directories(backups() / name);
    write_text(backups() / name / "manifest.json", manifest);
    // Set after the manifest is written, since creating a file in a folder updates the folder's
    // time.
    fs::last_write_time(backups() / name, file_clock::from_sys(when));
  };
  backup("older", "1", sys_days{2025y / 1 / 1});
  backup("newer", "2", sys_days{2025y / 2 / 1});
  backup(".dotted", "3", sys_days{2024y / 1 / 1});
  // Newest of all, but its manifest is not valid UTF-8, so it is left out.
  backup("bad utf8", "\xC3(", sys_days{2025y / 3 / 1});
  fs::create_directories(backups() / "no manifest");
  // Here manifest.json is a folder, not a file.
  fs::create_directories(backups() / "manifest folder" / "manifest.json");
  write_text(backups() / "plain file", "x");
  fs::create_directories(base_ / "elsewhere");
  write_text(base_ / "elsewhere" / "manifest.json", "outside");
  // A link to a folder outside backups, with a manifest of its own, is still left out.
  fs::create_directory_symlink(base_ / "elsewhere", backups() / "linked");

  Answer listed = call("backup_list");
  ASSERT_TRUE(listed.ok) << listed.error();
  std::vector<std::string> names;
  for (const Json& entry : listed.value) names.push_back(entry["dir_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"newer", "older"}));
  // Milliseconds since the epoch of "newer"'s write time, 2025-02-01 at midnight UTC.
  EXPECT_EQ(listed.value[0]["modified_ms"], 1738368000000ull);
}

// Only what can be opened and deleted is listed, and a manifest is read only up to its
// bound: a larger one leaves its backup out, with a line in the log.
TEST_F(BackupTest, ListingLeavesOutNamesItCannotOpenAndOversizedManifests) {
  // Only "ok" is listed: dotted names, brackets and non-ASCII letters are left out without a log
  // line.
  for (const char* name : {"ok", ".dotted", "with(brackets)", "caf\xC3\xA9"}) {
    write_text(backups() / name / "manifest.json", "{}");
  }
  write_text(backups() / "largest" / "manifest.json", std::string(BACKUP_MANIFEST_MAX_BYTES, ' '));
  fs::create_directories(backups() / "huge");
  std::ofstream(backups() / "huge" / "manifest.json").put('{');
  // Grown to 6 GiB without writing its bytes; it is the only backup that earns a log line.
  fs::resize_file(backups() / "huge" / "manifest.json", std::uint64_t{6} << 30);  // sparse

  ::testing::internal::CaptureStderr();
  Answer listed = call("backup_list");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(listed.ok) << listed.error();
  std::set<std::string> names;
  for (const Json& entry : listed.value) names.insert(entry["dir_name"]);
  EXPECT_EQ(names, (std::set<std::string>{"largest", "ok"}));
  EXPECT_EQ(log,
            "vesparo-librarian: backup huge left out: its manifest.json is larger than 1048576 "
            "bytes\n");
  // Whatever is listed can also be read back.
  for (const Json& entry : listed.value) {
    EXPECT_TRUE(call("backup_read", {{"dirName", entry["dir_name"]}}).ok);
  }
}

TEST_F(BackupTest, ReadKeepsOnlyWholePresetFilesAndRefusesBadNames) {
  fs::path folder = backups() / "b1";
  fs::create_directories(folder);
  write_text(folder / "manifest.json", "{}");
  write_bytes(folder / "LEAD.vps", image(7));
  // Of these, only LEAD.vps is returned: the .bak has the wrong ending, X.vps is 300 bytes, and
  // LINK.vps is a link leading outside the folder.
  write_bytes(folder / "LEAD.VPS.bak", image(7));
  write_bytes(folder / "X.vps", image(7, 300));
  write_bytes(base_ / "outside.vps", image(8));
  fs::create_symlink(base_ / "outside.vps", folder / "LINK.vps");

  Answer read = call("backup_read", {{"dirName", "b1"}});
  ASSERT_TRUE(read.ok) << read.error();
  EXPECT_EQ(read.value.dump(),
            Json::array({{{"file_name", "LEAD.vps"}, {"vps", byte_array(image(7))}}}).dump());

  // A valid name that does not exist fails with the OS's text and code.
  EXPECT_EQ(call("backup_read", {{"dirName", "gone"}}).error(),
            "read backup dir failed: No such file or directory (os error 2)");
  EXPECT_EQ(call("backup_read", {{"dirName", "(x)"}}).error(), "bad dir name: \"(x)\"");
  // Delete checks names by the same rule as read.
  EXPECT_EQ(call("backup_delete", {{"dirName", ".dotted"}}).error(), "bad dir name: \".dotted\"");
}

TEST_F(BackupTest, DeleteRemovesOnlyBackupFolders) {
  ASSERT_TRUE(save_all("b1", Json::array({file_in("A.vps", image(1))}), "{}").ok);
  // Subfolders do not stop the delete.
  fs::create_directories(backups() / "b1" / "sub" / "deeper");
  Answer deleted = call("backup_delete", {{"dirName", "b1"}});
  ASSERT_TRUE(deleted.ok) << deleted.error();
  EXPECT_EQ(deleted.value, nullptr);
  EXPECT_FALSE(fs::exists(backups() / "b1"));

  fs::create_directories(backups() / "no manifest");
  // Without manifest.json a folder is refused and kept; a missing name gets the same answer.
  EXPECT_EQ(call("backup_delete", {{"dirName", "no manifest"}}).error(),
            "not a backup folder (no manifest.json)");
  EXPECT_EQ(call("backup_delete", {{"dirName", "gone"}}).error(),
            "not a backup folder (no manifest.json)");
  EXPECT_TRUE(fs::exists(backups() / "no manifest"));
}

}  // namespace
}  // namespace vesparo::testing
