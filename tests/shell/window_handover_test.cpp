// A second start while another program holds the data folder: it says it waits a moment
// after it starts, goes on waiting for as long as the folder stays held, up to its bound,
// and ends by the window coming forward, by taking the folder, or by a refusal that says
// whether anything answered.

#include "shell/window_handover.hpp"

#include "lib/library/data_folder_lock.hpp"
#include "support/temporary_folder.hpp"

#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vesparo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Longer than the notice's delay, so a refusal always comes after the notice.
constexpr std::chrono::milliseconds SHORT_BOUND = 2500ms;

class SecondStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temporary_folder("vesparo-second-start");
    ASSERT_FALSE(dir_.empty());
    holder_ = lock_data_folder(dir_);
    ASSERT_TRUE(holder_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Takes every connection and keeps it unanswered, as a program that is stopped or
  // hangs does (its system accepts the connection for it).
  void listen_without_answering() {
    QLocalServer::removeServer(handover_name(dir_));
    ASSERT_TRUE(window_.listen(handover_name(dir_)));
  }

  // The waiting notices in the order given, and what the test does at each.
  Handover hand_over(
      std::chrono::milliseconds bound, const std::function<void()>& on_waiting = [] {}) {
    return hand_over_to_running_window(dir_, bound, [&](const std::string& text) {
      notices_.push_back(text);
      on_waiting();
    });
  }

  std::string held_text() const {
    return "another VESPARO Librarian is already running with the data folder " + dir_.string();
  }

  fs::path dir_;
  Result<platform::ProcessLock> holder_ = platform::ProcessLock();
  QLocalServer window_;
  std::vector<std::string> notices_;
};

TEST_F(SecondStart, IsRefusedWithTheFolderTextWhenNothingListensUntilItsBound) {
  Handover handover = hand_over(SHORT_BOUND);
  EXPECT_FALSE(handover.window_came_forward);
  ASSERT_FALSE(handover.folder);
  EXPECT_EQ(handover.folder.error(), held_text());
  EXPECT_EQ(notices_, std::vector<std::string>{held_text() + "; waiting for its window"});
}

TEST_F(SecondStart, IsRefusedAsUnansweredWhenTheReachedWindowNeverAnswers) {
  listen_without_answering();
  Handover handover = hand_over(SHORT_BOUND);
  EXPECT_FALSE(handover.window_came_forward);
  ASSERT_FALSE(handover.folder);
  EXPECT_EQ(handover.folder.error(), "another VESPARO Librarian is running with the data folder " +
                                         dir_.string() + " but does not answer");
  EXPECT_EQ(notices_, std::vector<std::string>{held_text() + "; waiting for it to answer"});
}

TEST_F(SecondStart, HandsOverWhenTheWindowAnswersLongAfterTakingTheRequest) {
  listen_without_answering();
  // The stopped program runs again once the start has said that it waits.
  Handover handover = hand_over(HANDOVER_BOUND, [this] {
    // The start connected long ago; the bound only ends a hang.
    ASSERT_TRUE(window_.hasPendingConnections() || window_.waitForNewConnection(60'000));
    QLocalSocket* asking = window_.nextPendingConnection();
    ASSERT_NE(asking, nullptr);
    asking->write("front\n");
  });
  EXPECT_TRUE(handover.window_came_forward);
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(SecondStart, TakesTheFolderWhenTheProgramEndsWithTheRequestUnanswered) {
  listen_without_answering();
  Handover handover = hand_over(HANDOVER_BOUND, [this] {
    window_.close();
    for (QLocalSocket* asking : window_.findChildren<QLocalSocket*>()) asking->abort();
    *holder_ = platform::ProcessLock();
  });
  EXPECT_FALSE(handover.window_came_forward);
  ASSERT_TRUE(handover.folder) << handover.folder.error();
  EXPECT_TRUE(handover.folder->held());
}

TEST_F(SecondStart, TakesTheFolderOnceItsHolderLetsGoDuringTheWait) {
  // Whenever the holder ends, before the bound, the outcome is the same.
  std::thread holder_ends([this] {
    std::this_thread::sleep_for(200ms);
    *holder_ = platform::ProcessLock();
  });
  Handover handover = hand_over(HANDOVER_BOUND);
  holder_ends.join();
  EXPECT_FALSE(handover.window_came_forward);
  ASSERT_TRUE(handover.folder) << handover.folder.error();
  EXPECT_TRUE(handover.folder->held());
}

}  // namespace
}  // namespace vesparo::shell
