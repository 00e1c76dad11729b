// A second start while another program holds the data folder and no window of it answers:
// it waits for as long as the folder stays held, up to its bound, and starts after all
// once the holder lets go.

#include "shell/window_handover.hpp"

#include "lib/library/data_folder_lock.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vesparo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SecondStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temporary_folder("vesparo-second-start");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(SecondStart, IsRefusedOnceItsWaitEndsWithTheFolderStillHeld) {
  Result<platform::ProcessLock> holder = lock_data_folder(dir_);
  ASSERT_TRUE(holder);
  Handover handover = hand_over_to_running_window(dir_, 300ms);
  EXPECT_FALSE(handover.window_came_forward);
  ASSERT_FALSE(handover.folder);
  EXPECT_EQ(handover.folder.error(),
            "another VESPARO Librarian is already running with the data folder " + dir_.string());
}

TEST_F(SecondStart, TakesTheFolderOnceItsHolderLetsGoDuringTheWait) {
  Result<platform::ProcessLock> holder = lock_data_folder(dir_);
  ASSERT_TRUE(holder);
  // Whenever the holder ends, before the bound, the outcome is the same.
  std::thread holder_ends([&holder] {
    std::this_thread::sleep_for(200ms);
    *holder = platform::ProcessLock();
  });
  Handover handover = hand_over_to_running_window(dir_, HANDOVER_BOUND);
  holder_ends.join();
  EXPECT_FALSE(handover.window_came_forward);
  ASSERT_TRUE(handover.folder) << handover.folder.error();
  EXPECT_TRUE(handover.folder->held());
}

}  // namespace
}  // namespace vesparo::shell
