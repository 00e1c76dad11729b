// The data folder holds the user's presets, copies and locks: whatever the program makes
// of it is for this user alone, whatever the umask, and its own folder left open by an
// earlier version is closed; nothing of the user's own above it is changed.

#include "lib/library/data_folder.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/library/data_folder_lock.hpp"
#include "lib/library/local_folders.hpp"
#include "support/event_sinks.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vesparo {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = testing::make_temporary_folder("vesparo-data-folder");
    ASSERT_FALSE(top_.empty());
    runtime_ = top_ / "runtime";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    environment_.set("XDG_RUNTIME_DIR", runtime_.string());
    // As most users have it: what is made is open to others unless asked otherwise.
    umask_ = ::umask(022);
    // The user's own folder above the data folder, open to others on purpose.
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
  }
  void TearDown() override {
    ::umask(umask_);
    environment_.restore();
    fs::remove_all(top_);
  }

  fs::path top_;
  fs::path runtime_;
  ::mode_t umask_ = 022;
  testing::ScopedEnvironment environment_;
};

// Whichever road makes it first: the start's lock, or the library on first use.
TEST_F(DataFolder, IsMadeWithItsMissingParentsForTheUserAlone) {
  testing::DiscardingSink events;
  const struct {
    const char* road;
    std::function<bool(const fs::path&)> make;
  } roads[] = {
      {"the start's lock",
       [](const fs::path& data) {
         Result<platform::ProcessLock> lock = lock_data_folder(data);
         return lock && lock->held();
       }},
      {"the library",
       [&](const fs::path& data) {
         const AppHandle app([data]() -> Result<fs::path> { return data; }, events);
         return library_dir(app).ok();
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    const fs::path share = top_ / "share";
    const fs::path data = share / "deeper" / "com.tornwick.vesparo-librarian";
    ASSERT_TRUE(road.make(data));
    for (const fs::path& made : {share, share / "deeper", data}) {
      EXPECT_EQ(mode_of(made), 0700u) << made;
    }
    EXPECT_EQ(mode_of(top_), 0755u);
    fs::remove_all(share);
  }
}

// Open to its group alone is open to others too.
TEST_F(DataFolder, OfAnEarlierVersionOpenToOthersIsClosedToThemWithWhatItHolds) {
  const fs::path data = top_ / "com.tornwick.vesparo-librarian";
  for (const unsigned mode : {0755u, 0750u, 0770u, 0705u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(data.c_str(), mode), 0);
    ASSERT_EQ(::mkdir((data / "library").c_str(), 0755), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(lock_data_folder(data).ok());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vesparo-librarian: the data folder " + data.string() +
                  " was open to other users; it is now closed to them\n");
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_TRUE(fs::is_directory(data / "library"));
    EXPECT_EQ(mode_of(top_), 0755u);
    fs::remove_all(data);
  }
}

// A plain file at the folder's name is no folder: nothing is made, nothing changed.
TEST_F(DataFolder, IsNotAPlainFile) {
  const fs::path data = top_ / "com.tornwick.vesparo-librarian";
  ASSERT_EQ(::close(::open(data.c_str(), O_WRONLY | O_CREAT, 0644)), 0);
  EXPECT_EQ(make_data_folder(data), std::errc::not_a_directory);
  EXPECT_EQ(mode_of(data), 0644u);
}

// A data folder the user put elsewhere through a link is the user's arrangement.
TEST_F(DataFolder, ReachedThroughALinkIsLeftAsTheUserMadeIt) {
  const fs::path elsewhere = top_ / "elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0750), 0);
  const fs::path data = top_ / "com.tornwick.vesparo-librarian";
  fs::create_directory_symlink(elsewhere, data);
  Result<platform::ProcessLock> lock = lock_data_folder(data);
  ASSERT_TRUE(lock);
  EXPECT_EQ(mode_of(elsewhere), 0750u);
}

}  // namespace
}  // namespace vesparo
