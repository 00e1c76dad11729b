// The preset library commands, through the dispatcher, on a temporary data folder.

#include "lib/library/preset_library.hpp"
#include "lib/library/backups.hpp"
#include "library_fixture.hpp"
#include "support/ordinary_user.hpp"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace vesparo::testing {
namespace {

using namespace std::chrono;

// Converts a calendar time to the filesystem clock, so a test can give a file an exact
// modification time; the listing reports these times as milliseconds since the Unix epoch.
void set_modified(const fs::path& path, sys_seconds when) {
  fs::last_write_time(path, file_clock::from_sys(when));
}

// The first save of a name takes the bare stem, and each later save takes the lowest free " (n)"
// suffix counting from 1: LEAD, then LEAD (1), then LEAD (2).
TEST_F(LibraryTest, SavingTheSameNameGivesTheNextFreeNumber) {
  EXPECT_EQ(save("LEAD", 1), (library() / "LEAD.vps").string());
  EXPECT_EQ(save("LEAD", 2), (library() / "LEAD (1).vps").string());
  EXPECT_EQ(save("LEAD", 3), (library() / "LEAD (2).vps").string());
  // A folder, or a link that points nowhere, takes a name as well; the link's target
  // is not created.
  fs::create_directory(library() / "PAD.vps");
  // This link points at a file that does not exist, yet the expected "PAD (2)" shows that it still
  // occupies "PAD (1)", just as the folder occupies "PAD.vps".
  fs::create_symlink(base_ / "nowhere.vps", library() / "PAD (1).vps");
  EXPECT_EQ(save("PAD", 4), (library() / "PAD (2).vps").string());
  EXPECT_FALSE(fs::exists(base_ / "nowhere.vps"));

  EXPECT_EQ(read_bytes(library() / "LEAD (1).vps"), image(2));
  // Worked example: "  Lead 2  " is trimmed to "Lead 2" and its space becomes an underscore. A
  // blank or empty name falls back to "preset", and the second such save is numbered "preset (1)".
  EXPECT_EQ(save("  Lead 2  ", 5), (library() / "Lead_2.vps").string());
  EXPECT_EQ(save("   ", 6), (library() / "preset.vps").string());
  EXPECT_EQ(save("", 7), (library() / "preset (1).vps").string());
}

// If two saves ever picked the same free name, one image would replace the other and its fill
// count below would fall short of 40.
TEST_F(LibraryTest, ConcurrentSavesNeverShareAName) {
  // Two writers racing for the same names: every image must end up in its own file.
  constexpr int PER_WRITER = 40;
  auto writer = [&](std::uint8_t fill) {
    for (int i = 0; i < PER_WRITER; ++i) save("RACE", fill);
  };
  std::thread first(writer, 0xAA);
  std::thread second(writer, 0x55);
  first.join();
  second.join();
  int aa = 0, fifty_five = 0;
  for (const auto& entry : fs::directory_iterator(library())) {
    Bytes bytes = read_bytes(entry.path());
    if (bytes == image(0xAA)) ++aa;
    if (bytes == image(0x55)) ++fifty_five;
  }
  EXPECT_EQ(aa, PER_WRITER);
  EXPECT_EQ(fifty_five, PER_WRITER);
}

// Each call fails its argument check. Because data_home_ does not exist afterwards, no check ran
// after any folder was created. A rejected name is quoted with JSON escaping in the error, so a
// quote inside it appears as \".
TEST_F(LibraryTest, ArgumentsAreCheckedBeforeAnyFolderIsCreated) {
  Answer short_image = call("library_save", {{"vps", byte_array(image(0, 255))}, {"name", "x"}});
  EXPECT_EQ(short_image.error(), "vps must be exactly 256 bytes, got 255");
  Answer long_image =
      call("library_overwrite", {{"fileName", "LEAD.vps"}, {"vps", byte_array(image(0, 257))}});
  EXPECT_EQ(long_image.error(), "vps must be exactly 256 bytes, got 257");
  Answer bad_name = call("library_rename",
                         {{"fileName", "a\"b.vps/"}, {"vps", byte_array(image(0))}, {"name", "x"}});
  EXPECT_EQ(bad_name.error(), "bad file name: \"a\\\"b.vps/\"");
  EXPECT_EQ(call("library_delete", {{"fileName", ".x.vps"}}).error(), "bad file name: \".x.vps\"");
  EXPECT_FALSE(fs::exists(data_home_));
}

// Listing an empty library answers an empty array and still creates the library folder, which the
// next line requires.
TEST_F(LibraryTest, ListingShowsOnlyPresetFilesNewestFirst) {
  EXPECT_EQ(call("library_list").value, Json::array());
  ASSERT_TRUE(fs::is_directory(library()));

  write_bytes(library() / "OLD.vps", image(1));
  write_bytes(library() / "NEW.VPS", image(2));
  write_bytes(library() / "ANCIENT.vps", image(3));
  // Worked numbers: 2020-01-01 is 1577836800 s, giving 1577836800000 ms. 2024-06-01 plus 1 s is
  // 1717200001000 ms. A time before the epoch, such as 1969-07-20, is expected as 0.
  set_modified(library() / "OLD.vps", sys_days{2020y / 1 / 1});
  set_modified(library() / "NEW.VPS", sys_days{2024y / 6 / 1} + 1s);
  set_modified(library() / "ANCIENT.vps", sys_days{1969y / 7 / 20});
  // None of these is a preset file.
  write_bytes(library() / "SHORT.vps", image(0, 255));
  write_bytes(library() / "LONG.vps", image(0, 257));
  write_bytes(library() / "LEAD.txt", image(0));
  write_bytes(library() / ".vps", image(0));
  fs::create_directory(library() / "X.vps");
  fs::create_directories(library() / "sub");
  write_bytes(library() / "sub" / "DEEP.vps", image(0));
  write_bytes(base_ / "outside.vps", image(9));
  fs::create_symlink(base_ / "outside.vps", library() / "LINK.vps");
  // Opening a FIFO for reading blocks until a writer appears, so the listing has to reject it
  // without opening it.
  ASSERT_EQ(mkfifo((library() / "PIPE.vps").c_str(), 0600), 0);  // must not block the listing

  Answer answer = call("library_list");
  ASSERT_TRUE(answer.ok) << answer.error();
  ASSERT_EQ(answer.value.size(), 3u) << answer.value.dump();
  const Json& newest = answer.value[0];
  // The entries are compared as dumped text, so key order and number types must match exactly.
  EXPECT_EQ(newest.dump(), Json({{"file_name", "NEW.VPS"},
                                 {"path", (library() / "NEW.VPS").string()},
                                 {"vps", byte_array(image(2))},
                                 {"modified_ms", 1717200001000ull}})
                               .dump());
  EXPECT_EQ(answer.value[1]["file_name"], "OLD.vps");
  EXPECT_EQ(answer.value[1]["modified_ms"], 1577836800000ull);
  EXPECT_EQ(answer.value[2]["file_name"], "ANCIENT.vps");
  EXPECT_EQ(answer.value[2]["modified_ms"], 0u);
}

TEST_F(LibraryTest, OverwriteReplacesTheContentInPlace) {
  std::string path = save("LEAD", 1);
  // Mode 0640 is set before the overwrite and checked after it, so replacing the content must keep
  // the file's permissions.
  fs::permissions(path, fs::perms(0640));
  Answer answer =
      call("library_overwrite", {{"fileName", "LEAD.vps"}, {"vps", byte_array(image(2))}});
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_EQ(answer.value, path);
  EXPECT_EQ(read_bytes(path), image(2));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
  EXPECT_EQ(tree(library()), std::set<std::string>{"LEAD.vps"});  // no temporary left

  EXPECT_EQ(
      call("library_overwrite", {{"fileName", "GONE.vps"}, {"vps", byte_array(image(2))}}).error(),
      "GONE.vps not found");
  // A folder under a preset's name cannot be replaced by a file, and stays as it was.
  fs::create_directory(library() / "DIR.vps");
  // A folder passes the "not found" check that a pipe fails, then fails at the write with EISDIR
  // (21).
  EXPECT_EQ(
      call("library_overwrite", {{"fileName", "DIR.vps"}, {"vps", byte_array(image(2))}}).error(),
      "write failed: Is a directory (os error 21)");
  EXPECT_EQ(tree(library()), (std::set<std::string>{"DIR.vps", "LEAD.vps"}));

  // Only regular files are replaced: a pipe under a preset's name is none, as the listing says.
  ASSERT_EQ(mkfifo((library() / "PIPE.vps").c_str(), 0600), 0);
  const Json overwrite = {{"fileName", "PIPE.vps"}, {"vps", byte_array(image(2))}};
  EXPECT_EQ(call("library_overwrite", overwrite).error(), "PIPE.vps not found");
  Json rename = overwrite;
  rename["name"] = "P";
  EXPECT_EQ(call("library_rename", rename).error(), "PIPE.vps not found");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(library() / "PIPE.vps")));
  EXPECT_EQ(tree(library()), (std::set<std::string>{"DIR.vps", "LEAD.vps", "PIPE.vps"}));
}

TEST_F(LibraryTest, AReadOnlyPresetIsNotOverwritten) {
  std::string path = save("LEAD", 1);
  fs::permissions(path, fs::perms(0444));
  // The overwrite is called directly, not through the dispatcher, inside as_ordinary_user; the
  // lambda turns the result into one string, so success and failure can be compared in a single
  // check.
  std::string answer = as_ordinary_user(base_, [&] {
    auto written = library_overwrite(app_, "LEAD.vps", image(2));
    return written ? std::string("overwritten") : written.error();
  });
  EXPECT_EQ(answer, "write failed: Permission denied (os error 13)");
  EXPECT_EQ(read_bytes(path), image(1));
  EXPECT_EQ(tree(library()), std::set<std::string>{"LEAD.vps"});
}

// LEAD (1) is renamed to LEAD and keeps its file, because its stem without the number is
// unchanged. The name LEA only shares a prefix, so a new LEA.vps is written and LEAD (1).vps is
// removed.
TEST_F(LibraryTest, RenameWritesTheNewFileThenRemovesTheOld) {
  save("LEAD", 1);
  save("LEAD", 5);
  // The unchanged name keeps the file's name: its image is written in place.
  Answer same_name =
      call("library_rename",
           {{"fileName", "LEAD.vps"}, {"vps", byte_array(image(2))}, {"name", "LEAD"}});
  EXPECT_EQ(same_name.value, (library() / "LEAD.vps").string());
  EXPECT_EQ(read_bytes(library() / "LEAD.vps"), image(2));
  EXPECT_EQ(tree(library()), (std::set<std::string>{"LEAD.vps", "LEAD (1).vps"}));
  // A numbered copy keeps its number too; a stem that only begins the same is another name.
  Answer numbered =
      call("library_rename",
           {{"fileName", "LEAD (1).vps"}, {"vps", byte_array(image(6))}, {"name", "LEAD"}});
  EXPECT_EQ(numbered.value, (library() / "LEAD (1).vps").string());
  EXPECT_EQ(read_bytes(library() / "LEAD (1).vps"), image(6));
  Answer longer =
      call("library_rename",
           {{"fileName", "LEAD (1).vps"}, {"vps", byte_array(image(6))}, {"name", "LEA"}});
  EXPECT_EQ(longer.value, (library() / "LEA.vps").string());
  EXPECT_EQ(tree(library()), (std::set<std::string>{"LEAD.vps", "LEA.vps"}));
  // Removing LEAD.vps leaves LEA.vps as the only preset before the next rename.
  ASSERT_TRUE(call("library_delete", {{"fileName", "LEAD.vps"}}).ok);

  Answer renamed =
      call("library_rename",
           {{"fileName", "LEA.vps"}, {"vps", byte_array(image(3))}, {"name", "Warm Pad"}});
  // "Warm Pad" gets the same space-to-underscore rule as a save.
  EXPECT_EQ(renamed.value, (library() / "Warm_Pad.vps").string());
  EXPECT_EQ(read_bytes(library() / "Warm_Pad.vps"), image(3));
  EXPECT_EQ(tree(library()), std::set<std::string>{"Warm_Pad.vps"});

  EXPECT_EQ(call("library_rename",
                 {{"fileName", "GONE.vps"}, {"vps", byte_array(image(3))}, {"name", "x"}})
                .error(),
            "GONE.vps not found");
  EXPECT_EQ(tree(library()), std::set<std::string>{"Warm_Pad.vps"});

  // A folder under the old name is no file to remove: refused before the new file is written.
  fs::create_directory(library() / "DIR.vps");
  // The tree afterwards holds no Moved.vps, so a failed removal of the old name leaves no new file
  // behind.
  EXPECT_EQ(call("library_rename",
                 {{"fileName", "DIR.vps"}, {"vps", byte_array(image(4))}, {"name", "Moved"}})
                .error(),
            "remove old failed: Is a directory (os error 21)");
  EXPECT_EQ(tree(library()), (std::set<std::string>{"DIR.vps", "Warm_Pad.vps"}));
}

TEST_F(LibraryTest, DeleteRemovesTheFileAndReportsAMissingOne) {
  save("LEAD", 1);
  Answer deleted = call("library_delete", {{"fileName", "LEAD.vps"}});
  ASSERT_TRUE(deleted.ok) << deleted.error();
  // A successful delete answers JSON null rather than a path.
  EXPECT_EQ(deleted.value, nullptr);
  EXPECT_EQ(tree(library()), std::set<std::string>{});
  // The OS error passes through: ENOENT (2) for a missing file, and EISDIR (21) because delete
  // removes no folders.
  EXPECT_EQ(call("library_delete", {{"fileName", "LEAD.vps"}}).error(),
            "delete failed: No such file or directory (os error 2)");
  fs::create_directory(library() / "DIR.vps");
  EXPECT_EQ(call("library_delete", {{"fileName", "DIR.vps"}}).error(),
            "delete failed: Is a directory (os error 21)");
}

TEST_F(LibraryTest, LibraryFolderFailuresAreReported) {
  // The application-data folder cannot hold a folder when it is a file.
  fs::create_directories(data_home_);
  // A plain file at the application-identifier path blocks creating the library folder beneath it,
  // and the error reports ENOTDIR (20).
  write_text(data_home_ / platform::APPLICATION_IDENTIFIER, "not a folder");
  Answer answer = call("library_list");
  EXPECT_EQ(answer.error(), "create library dir failed: Not a directory (os error 20)");
}

TEST(LibraryFolder, AMissingApplicationDataFolderIsReportedByEveryCommand) {
  DiscardingSink events;
  // The data-folder provider always fails. Every command, called directly, must report that
  // failure prefixed with "app data dir: " before it does anything else.
  AppHandle app([]() -> Result<fs::path> { return fail("unknown path"); }, events);
  const std::string expected = "app data dir: unknown path";
  EXPECT_EQ(library_list(app).error(), expected);
  EXPECT_EQ(library_save(app, image(1), "x").error(), expected);
  EXPECT_EQ(library_reveal(app).error(), expected);
  EXPECT_EQ(backup_list(app).error(), expected);
  EXPECT_EQ(backup_save_all(app, "s", {}, "{}").error(), expected);
}

// Gives reveal tests a bin folder for fake programs, plus the original PATH so that a test can put
// bin_ in front of it.
class RevealTest : public LibraryTest {
 protected:
  // Tests change PATH through environment_, which puts it back when they end.
  void SetUp() override {
    // Stops SetUp if the base fixture failed, before base_ is used.
    ASSERT_NO_FATAL_FAILURE(LibraryTest::SetUp());
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    bin_ = base_ / "bin";
    fs::create_directories(bin_);
  }
  std::string saved_path_;
  fs::path bin_;
};

TEST_F(RevealTest, StartsTheFileManagerWithTheFolderAsItsOnlyArgument) {
  fs::path record = base_ / "xdg-open.args";
  // The fake xdg-open writes its argument count and first argument to a .part file, then moves it
  // into place. Once the record exists, it is complete.
  write_text(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.string() +
                                    ".part\" && mv \"" + record.string() + ".part\" \"" +
                                    record.string() + "\"\n");
  fs::permissions(bin_ / "xdg-open", fs::perms(0755));
  environment_.set("PATH", bin_.string() + ":" + saved_path_);

  Answer answer = call("library_reveal");
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_EQ(answer.value, library().string());
  // The command does not wait for the file manager; wait here for the record it leaves.
  auto deadline = steady_clock::now() + seconds(20);
  while (!fs::exists(record) && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  std::ifstream in(record);
  std::string count, folder;
  std::getline(in, count);
  std::getline(in, folder);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(folder, library().string());
}

TEST_F(RevealTest, NamesTheFileManagerWhenItCannotStart) {
  // With PATH holding only bin_, starting the program fails with ENOENT, and the error names
  // xdg-open.
  environment_.set("PATH", bin_.string());  // holds no xdg-open
  EXPECT_EQ(call("library_reveal").error(),
            "xdg-open failed: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vesparo::testing
