// A second host on a data folder that a running one holds, however the folder or its lock
// file was touched meanwhile: the second is refused with its text, and nothing of the
// first's work in progress is removed.

#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vesparo::testing::ChildOptions;
using vesparo::testing::ChildProcess;
using vesparo::testing::Stream;

struct Touch {
  const char* name;
  void (*apply)(const fs::path& lock_file);
};

void PrintTo(const Touch& touch, std::ostream* out) {
  *out << touch.name;
}

const Touch TOUCHES[] = {
    {"Deleted", [](const fs::path& lock_file) { fs::remove(lock_file); }},
    {"ReplacedByANewEmptyFile",
     [](const fs::path& lock_file) {
       const fs::path fresh = lock_file.parent_path() / "fresh.lock";
       std::ofstream{fresh};
       fs::rename(fresh, lock_file);
     }},
    {"RenamedAway",
     [](const fs::path& lock_file) {
       fs::rename(lock_file, lock_file.parent_path() / "moved-away.lock");
     }},
};

// A host on a data folder: started, and once it answers, holding the folder and done with
// clearing what earlier runs left.
class Host {
 public:
  Host(const fs::path& data, const fs::path& runtime)
      : process_({VESPARO_INVOKE_PATH, "--app-data", data.string()},
                 ChildOptions{.input = Stream::piped(),
                              .environment = {{"XDG_RUNTIME_DIR", runtime.string()}}}) {}

  std::optional<std::string> ask(const std::string& line) {
    if (!process_.write_input(line + "\n")) return std::nullopt;
    return process_.read_line();
  }
  int end() {
    process_.close_input();
    return process_.wait();
  }

 private:
  ChildProcess process_;
};

class HeldDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vesparo::testing::make_temporary_folder("vesparo-lock");
    ASSERT_FALSE(dir_.empty());
    runtime_ = dir_ / "runtime";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A second host on `data` is told why it cannot start, and ends.
  void expect_second_refused(const fs::path& data) { expect_second_refused(data, runtime_); }
  void expect_second_refused(const fs::path& data, const fs::path& runtime) {
    ChildProcess second({VESPARO_INVOKE_PATH, "--app-data", data.string()},
                        ChildOptions{.errors_to_output = true,
                                     .environment = {{"XDG_RUNTIME_DIR", runtime.string()}}});
    EXPECT_EQ(second.read_all(),
              "vesparo-invoke: another VESPARO Librarian is already running with the data "
              "folder " +
                  data.string() + "\n");
    EXPECT_EQ(second.wait(), 1);
  }

  fs::path dir_;
  fs::path runtime_;
};

// A save of the first host's, in progress, in `data`.
fs::path save_in_progress(const fs::path& data) {
  const fs::path in_progress = data / "library" / ".vesparo-0123456789abcdef.tmp";
  std::ofstream(in_progress) << "half a preset";
  return in_progress;
}

class SecondHostOnAHeldDataFolder : public HeldDataFolder,
                                    public ::testing::WithParamInterface<Touch> {};

TEST_P(SecondHostOnAHeldDataFolder, IsRefusedAndLeavesTheFirstOnesTemporaries) {
  const fs::path data = dir_ / "data";
  Host first(data, runtime_);
  ASSERT_EQ(first.ask(R"({"cmd":"library_list","args":{}})"), R"({"ok":[]})");

  const fs::path in_progress = save_in_progress(data);
  GetParam().apply(data / "vesparo-librarian.lock");

  expect_second_refused(data);
  EXPECT_TRUE(fs::exists(in_progress));
  EXPECT_EQ(first.end(), 0);
}

INSTANTIATE_TEST_SUITE_P(LockFile, SecondHostOnAHeldDataFolder, ::testing::ValuesIn(TOUCHES),
                         [](const auto& touch) { return std::string(touch.param.name); });

// What a user or a sync tool may do to the held folder itself: `data` is where the first
// host started, and the touch answers where the first host's own folder is now.
struct FolderTouch {
  const char* name;
  fs::path (*apply)(const fs::path& data);
};

void PrintTo(const FolderTouch& touch, std::ostream* out) {
  *out << touch.name;
}

fs::path copy_of(const fs::path& data) {
  const fs::path copy = data.parent_path() / "data.new";
  fs::copy(data, copy, fs::copy_options::recursive);
  return copy;
}

const FolderTouch FOLDER_TOUCHES[] = {
    {"SwappedForACopy",
     [](const fs::path& data) {
       const fs::path copy = copy_of(data);
       const fs::path old = data.parent_path() / "data.old";
       fs::rename(data, old);
       fs::rename(copy, data);
       return old;
     }},
    {"RenamedAway",
     [](const fs::path& data) {
       const fs::path old = data.parent_path() / "data.old";
       fs::rename(data, old);
       return old;
     }},
    {"ReplacedByALinkToACopy",
     [](const fs::path& data) {
       const fs::path copy = copy_of(data);
       const fs::path old = data.parent_path() / "data.old";
       fs::rename(data, old);
       fs::create_directory_symlink(copy, data);
       return old;
     }},
};

class SecondHostAfterTheFolderWasTouched : public HeldDataFolder,
                                           public ::testing::WithParamInterface<FolderTouch> {};

TEST_P(SecondHostAfterTheFolderWasTouched, IsRefusedAndRemovesNothing) {
  // A second start may reach the folder's name through a linked parent too.
  const fs::path parent = dir_ / "parent";
  fs::create_directories(parent);
  fs::create_directory_symlink(parent, dir_ / "linked-parent");
  const fs::path data = parent / "data";
  Host first(data, runtime_);
  ASSERT_EQ(first.ask(R"({"cmd":"library_list","args":{}})"), R"({"ok":[]})");
  const fs::path in_progress = save_in_progress(data);

  const fs::path moved = GetParam().apply(data);
  expect_second_refused(data);
  expect_second_refused(dir_ / "linked-parent" / "data");

  EXPECT_TRUE(fs::exists(moved / in_progress.lexically_relative(data)));
  if (fs::exists(data)) {
    EXPECT_TRUE(fs::exists(in_progress));
  }
  EXPECT_EQ(first.end(), 0);
  // Once it has ended, a start on the folder's name goes ahead.
  Host next(data, runtime_);
  EXPECT_EQ(next.ask(R"({"cmd":"library_list","args":{}})"), R"({"ok":[]})");
  EXPECT_EQ(next.end(), 0);
}

INSTANTIATE_TEST_SUITE_P(Folder, SecondHostAfterTheFolderWasTouched,
                         ::testing::ValuesIn(FOLDER_TOUCHES),
                         [](const auto& touch) { return std::string(touch.param.name); });

// A data folder kept elsewhere through a link, used from two sessions (an ssh login
// beside the desktop has a runtime folder of its own): the first host holds the folder
// the link leads to, so what earlier runs left there is its own and goes at once, and a
// host of the other session is refused on either name.
TEST_F(HeldDataFolder, ReachedThroughALinkIsHeldAgainstAnotherSession) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere / "library");
  // Private already: a start on its own name would close it, and say so.
  fs::permissions(elsewhere, fs::perms::owner_all);
  const fs::path data = dir_ / "data";
  fs::create_directory_symlink(elsewhere, data);
  const fs::path leftover = save_in_progress(data);
  Host first(data, runtime_);
  ASSERT_EQ(first.ask(R"({"cmd":"library_list","args":{}})"), R"({"ok":[]})");
  EXPECT_FALSE(fs::exists(leftover));

  const fs::path other_session = dir_ / "other-runtime";
  ASSERT_EQ(::mkdir(other_session.c_str(), 0700), 0);
  expect_second_refused(data, other_session);
  expect_second_refused(elsewhere, other_session);
  EXPECT_EQ(first.end(), 0);
}

// Where no private runtime folder can be had, the folder's name is not held, so a start
// cannot know that no other program is writing the folder: what a write in progress
// leaves is removed only once old enough, as when no lock could be made at all.
TEST_F(HeldDataFolder, WithoutItsNameHeldAStartLeavesYoungLeftovers) {
  const fs::path open_to_others = dir_ / "open";
  fs::create_directories(open_to_others);
  fs::permissions(open_to_others, fs::perms::all);
  for (const bool name_held : {true, false}) {
    SCOPED_TRACE(name_held ? "name held" : "name not held");
    const fs::path data = dir_ / (name_held ? "held" : "not-held");
    fs::create_directories(data / "library");
    const fs::path leftover = save_in_progress(data);
    Host host(data, name_held ? runtime_ : open_to_others);
    ASSERT_EQ(host.ask(R"({"cmd":"library_list","args":{}})"), R"({"ok":[]})");
    EXPECT_EQ(fs::exists(leftover), !name_held);
    EXPECT_TRUE(fs::is_empty(open_to_others));
    EXPECT_EQ(host.end(), 0);
  }
}

}  // namespace
