// What keeps a second start off a held data folder. Two locks taken in this one process
// meet as two programs' would: each belongs to its own open of the folder or file.

#include "lib/library/data_folder_lock.hpp"
#include "support/temporary_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vesparo {
namespace {

namespace fs = std::filesystem;

class DataFolderLock : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temporary_folder("vesparo-data-lock");
    ASSERT_FALSE(dir_.empty());
    data_ = dir_ / "data";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string refusal(const fs::path& data) {
    return "another VESPARO Librarian is already running with the data folder " + data.string();
  }

  // A second start on `data` is refused with the text a user sees.
  static void expect_refused(const fs::path& data) {
    Result<platform::ProcessLock> second = lock_data_folder(data);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), refusal(data));
  }

  fs::path dir_;
  fs::path data_;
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

// A data folder reached through a link is the folder it leads to.
TEST_F(DataFolderLock, KeepsOutAStartThatReachesTheFolderThroughALink) {
  Result<platform::ProcessLock> first = lock_data_folder(data_);
  ASSERT_TRUE(first);
  fs::create_directory_symlink(data_, dir_ / "linked");
  expect_refused(dir_ / "linked");
}

}  // namespace
}  // namespace vesparo
