// What keeps a second start off a held data folder. Two locks taken in this one process
// meet as two programs' would: each belongs to its own open of the folder or file.

#include "lib/library/data_folder_lock.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vesparo {
namespace {

namespace fs = std::filesystem;

bool is_empty_folder(const fs::path& folder) {
  return fs::is_directory(folder) && fs::is_empty(folder);
}

class DataFolderLock : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temporary_folder("vesparo-data-lock");
    ASSERT_FALSE(dir_.empty());
    data_ = dir_ / "data";
    // A runtime folder of the test's own, as a session would give one.
    runtime_ = dir_ / "runtime";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    environment_.set("XDG_RUNTIME_DIR", runtime_.string());
  }
  void TearDown() override {
    environment_.restore();
    fs::remove_all(dir_);
  }

  static std::string refusal(const fs::path& data) {
    return "another VESPARO Librarian is already running with the data folder " + data.string();
  }

  // What follows starts as from another session beside this one (over ssh, say): its
  // name's lock lives in a runtime folder of its own.
  void start_another_session() {
    const fs::path other_runtime = dir_ / "other-runtime";
    ASSERT_EQ(::mkdir(other_runtime.c_str(), 0700), 0);
    environment_.set("XDG_RUNTIME_DIR", other_runtime.string());
  }

  // A second start on `data` is refused with the text a user sees.
  static void expect_refused(const fs::path& data) {
    Result<platform::ProcessLock> second = lock_data_folder(data);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), refusal(data));
  }

  fs::path dir_;
  fs::path data_;
  fs::path runtime_;
  testing::ScopedEnvironment environment_;
};

TEST_F(DataFolderLock, KeepsASecondStartOutUntilTheFirstLetsGo) {
  Result<platform::ProcessLock> first = lock_data_folder(data_);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->held());
  expect_refused(data_);

  *first = platform::ProcessLock();
  Result<platform::ProcessLock> third = lock_data_folder(data_);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->held());
  // The name's lock leaves nothing behind in the runtime folder once let go.
  *third = platform::ProcessLock();
  EXPECT_TRUE(is_empty_folder(runtime_));
}

// An older program locks the file alone; a start keeps out of its way all the same.
TEST_F(DataFolderLock, KeepsOutWhileAnOlderProgramHoldsTheFileAlone) {
  fs::create_directories(data_);
  const int older =
      ::open((data_ / DATA_FOLDER_LOCK_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(older, 0);
  ASSERT_EQ(::flock(older, LOCK_EX | LOCK_NB), 0);
  Result<platform::ProcessLock> start = lock_data_folder(data_);
  ::close(older);
  ASSERT_FALSE(start);
  EXPECT_EQ(start.error(), refusal(data_));
}

// A folder in the file's place: the data folder's own lock still keeps a second start out.
TEST_F(DataFolderLock, HoldsTheFolderWhereItsFileCannotBeMade) {
  fs::create_directories(data_ / DATA_FOLDER_LOCK_NAME);
  Result<platform::ProcessLock> first = lock_data_folder(data_);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->held());
  expect_refused(data_);
}

// A data folder reached through a link is the folder it leads to, and a folder held
// through a link keeps out a start on the folder's own name, even once that folder was
// swapped for a copy.
TEST_F(DataFolderLock, KeepsOutStartsThroughALinkAndOnWhatALinkLeadsTo) {
  fs::create_directories(data_);
  fs::create_directory_symlink(data_, dir_ / "linked");
  {
    Result<platform::ProcessLock> first = lock_data_folder(data_);
    ASSERT_TRUE(first);
    expect_refused(dir_ / "linked");
  }
  Result<platform::ProcessLock> first = lock_data_folder(dir_ / "linked");
  ASSERT_TRUE(first);
  fs::copy(data_, dir_ / "copy", fs::copy_options::recursive);
  fs::rename(data_, dir_ / "old");
  fs::rename(dir_ / "copy", data_);
  expect_refused(data_);
}

// A data folder the user keeps elsewhere through a link is locked where it leads, so a
// start from another session (its name's lock in another runtime folder) meets that
// lock whichever name it starts on.
TEST_F(DataFolderLock, HoldsTheFolderALinkLeadsToAgainstAnotherSession) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, data_);

  ::testing::internal::CaptureStderr();
  Result<platform::ProcessLock> first = lock_data_folder(data_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(first);
  EXPECT_TRUE(holds_data_folder());
  EXPECT_TRUE(fs::is_regular_file(elsewhere / DATA_FOLDER_LOCK_NAME));

  start_another_session();
  expect_refused(data_);
  expect_refused(elsewhere);
}

// A file system that refuses the folder's permissions (FAT, a network share) still
// holds the folder's own lock, and the log says what was refused.
TEST_F(DataFolderLock, HoldsAFolderThatCannotBeClosedToOthers) {
  const auto refused = [](const fs::path&, bool& open_to_others) {
    open_to_others = true;
    return std::make_error_code(std::errc::operation_not_permitted);
  };
  ::testing::internal::CaptureStderr();
  Result<platform::ProcessLock> first = lock_data_folder(data_, refused);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesparo-librarian: the data folder " + data_.string() +
                " is open to other users and could not be closed to them: Operation not "
                "permitted (os error 1)\n");
  ASSERT_TRUE(first);
  EXPECT_TRUE(holds_data_folder());
  EXPECT_TRUE(fs::is_regular_file(data_ / DATA_FOLDER_LOCK_NAME));

  start_another_session();
  expect_refused(data_);
}

// Without a runtime folder from the session, the start makes a private one of its own in
// the temporary folder; one found there that is a link, another user's, or open to
// others or its group is not used at all (nothing is written into it), and the start goes on under
// the data folder's own lock, so nobody else can keep the program from starting.
TEST_F(DataFolderLock, RuntimeFolderOfItsOwnWhenTheSessionGivesNone) {
  environment_.unset("XDG_RUNTIME_DIR");
  const fs::path temporary = dir_ / "tmp";
  fs::create_directories(temporary);
  environment_.set("TMPDIR", temporary.string());
  const fs::path own = temporary / ("vesparo-librarian-" + std::to_string(::geteuid()));

  {
    Result<platform::ProcessLock> first = lock_data_folder(data_);
    ASSERT_TRUE(first);
    struct stat made {};
    ASSERT_EQ(::lstat(own.c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    EXPECT_FALSE(is_empty_folder(own));
    // The private folder serves: the folder's name stays held once the folder is gone.
    fs::rename(data_, dir_ / "moved");
    expect_refused(data_);
  }
  fs::remove_all(dir_ / "moved");
  fs::remove_all(data_);
  fs::remove_all(own);

  const fs::path planted = dir_ / "planted";
  const struct {
    const char* found;
    std::function<bool()> plant;  // false when this system cannot plant it
  } plantings[] = {
      {"a link", [&] { return ::symlink(planted.c_str(), own.c_str()) == 0; }},
      {"open to others",
       [&] { return ::mkdir(own.c_str(), 0700) == 0 && ::chmod(own.c_str(), 0707) == 0; }},
      {"writable by the group",
       [&] { return ::mkdir(own.c_str(), 0700) == 0 && ::chmod(own.c_str(), 0720) == 0; }},
      // Only a superuser can give a folder away.
      {"another user's",
       [&] { return ::mkdir(own.c_str(), 0700) == 0 && ::chown(own.c_str(), 65534, 65534) == 0; }},
  };
  for (const auto& planting : plantings) {
    SCOPED_TRACE(planting.found);
    // Private to this user: only the planting itself may be what refuses it.
    fs::create_directories(planted);
    fs::permissions(planted, fs::perms::owner_all);
    if (!planting.plant()) {
      ASSERT_NE(::geteuid(), 0u) << "a superuser plants everything";
      fs::remove_all(own);
      continue;
    }
    {
      Result<platform::ProcessLock> first = lock_data_folder(data_);
      ASSERT_TRUE(first);
      EXPECT_TRUE(first->held());
      expect_refused(data_);
      EXPECT_TRUE(is_empty_folder(planted));
      EXPECT_TRUE(is_empty_folder(fs::is_symlink(own) ? planted : own));
    }
    fs::remove(own);
    fs::remove_all(own);
    fs::remove_all(planted);
  }
}

}  // namespace
}  // namespace vesparo
