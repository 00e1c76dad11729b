// A second start while another program holds the data folder: it says it waits a moment
// after it starts, goes on waiting for as long as the folder stays held, up to its bound,
// and ends by the window coming forward, by taking the folder, or by a refusal that says
// whether anything answered. The window and the start meet at a socket only this user
// can make or reach.

#include "shell/window_handover.hpp"

#include "lib/library/data_folder_lock.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
    top_ = testing::make_temporary_folder("vesparo-second-start");
    ASSERT_FALSE(top_.empty());
    // A runtime folder of the test's own, as a session would give one.
    runtime_ = top_ / "runtime";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    environment_.set("XDG_RUNTIME_DIR", runtime_.string());
    dir_ = top_ / "data";
    holder_ = lock_data_folder(dir_);
    ASSERT_TRUE(holder_);
  }
  void TearDown() override {
    *holder_ = platform::ProcessLock();
    environment_.restore();
    fs::remove_all(top_);
  }

  // Takes every connection and keeps it unanswered, as a program that is stopped or
  // hangs does (its system accepts the connection for it).
  void listen_without_answering() {
    const Result<QString> address = handover_address(dir_);
    ASSERT_TRUE(address) << address.error();
    QLocalServer::removeServer(*address);
    ASSERT_TRUE(window_.listen(*address));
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

  fs::path top_;
  fs::path runtime_;
  fs::path dir_;
  testing::ScopedEnvironment environment_;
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

// The part of the wait that needs no window ends where the notice is due, with its text;
// the rest of the wait goes on from there.
TEST_F(SecondStart, BeginsWithoutAWindowAndPausesWhereItsNoticeIsDue) {
  HandoverBegun nothing_listens = begin_hand_over(dir_, HANDOVER_BOUND);
  EXPECT_FALSE(nothing_listens.outcome.has_value());
  EXPECT_EQ(nothing_listens.waiting, held_text() + "; waiting for its window");

  listen_without_answering();
  HandoverBegun unanswered = begin_hand_over(dir_, HANDOVER_BOUND);
  EXPECT_FALSE(unanswered.outcome.has_value());
  EXPECT_EQ(unanswered.waiting, held_text() + "; waiting for it to answer");

  window_.close();
  QWidget window;
  HandoverListener listener(dir_, &window);
  HandoverBegun answered = begin_hand_over(dir_, HANDOVER_BOUND);
  ASSERT_TRUE(answered.outcome.has_value());
  EXPECT_TRUE(answered.outcome->window_came_forward);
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

// The running window's listener and a second start find the same place: the runtime
// folder while it can be trusted, else the data folder, which the program keeps closed
// to others; never a name in the shared temporary folder that somebody else could make
// first. Where neither is private, no window listens and the start is refused as by a
// program without one.
TEST_F(SecondStart, FindsTheWindowOnlyInAFolderClosedToOthers) {
  const struct {
    const char* case_name;
    fs::perms runtime;
    fs::perms data;
    std::optional<fs::path> place;  // none: nothing listens
  } cases[] = {
      {"private runtime folder", fs::perms::owner_all, fs::perms::owner_all, runtime_},
      {"runtime folder writable by the group",
       fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec, fs::perms::owner_all,
       dir_},
      {"runtime folder open to others", fs::perms::all, fs::perms::owner_all, dir_},
      {"data folder readable by the group too", fs::perms::all,
       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, std::nullopt},
  };
  for (const auto& open : cases) {
    SCOPED_TRACE(open.case_name);
    fs::permissions(runtime_, open.runtime);
    fs::permissions(dir_, open.data);
    const Result<QString> address = handover_address(dir_);
    if (!open.place) {
      EXPECT_FALSE(address);
    } else {
      ASSERT_TRUE(address) << address.error();
      EXPECT_EQ(fs::path(address->toStdString()).parent_path(), *open.place);
    }

    QWidget window;
    Handover handover;
    {
      HandoverListener listener(dir_, &window);
      handover = hand_over(open.place ? HANDOVER_BOUND : SHORT_BOUND);
    }
    EXPECT_EQ(handover.window_came_forward, open.place.has_value());
    if (!open.place) {
      ASSERT_FALSE(handover.folder);
      EXPECT_EQ(handover.folder.error(), held_text());
    }
  }
}

// Runs the event loop until `holds`, looking now and then; false if it still does not
// after a minute.
bool run_until(const std::function<bool()>& holds) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (holds()) loop.quit();
  });
  look.start(10ms);
  QTimer::singleShot(60s, &loop, &QEventLoop::quit);
  if (!holds()) loop.exec();
  return holds();
}

// Silent connections by the hundred and one that sends megabytes: the window holds a few
// at once, keeps no more of a peer's bytes than a request, lets every one go and deletes
// it, and still comes forward for a second start.
TEST_F(SecondStart, HandsOverThroughAFloodThatTheWindowHoldsBoundedAndLetsGo) {
  QWidget window;
  HandoverListener listener(dir_, &window);
  auto* server = listener.findChild<QLocalServer*>();
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->isListening());

  // Seen once the listener has dealt with each batch of connections.
  std::size_t taken = 0;
  qsizetype most_held = 0;
  qint64 most_kept = 0;
  QObject::connect(server, &QLocalServer::newConnection, server, [&] {
    qsizetype held = 0;
    for (QLocalSocket* asking : server->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
      if (asking->state() != QLocalSocket::UnconnectedState) ++held;
      if (asking->property("taken").toBool()) continue;
      asking->setProperty("taken", true);
      ++taken;
      QObject::connect(asking, &QLocalSocket::readyRead, asking, [&most_kept, asking] {
        most_kept = std::max(most_kept, asking->bytesAvailable());
      });
    }
    most_held = std::max(most_held, held);
  });

  // In batches the server's backlog takes whole, each taken before the next comes.
  constexpr std::size_t SILENT = 300;
  constexpr std::size_t BATCH = 20;
  std::vector<std::unique_ptr<QLocalSocket>> silent;
  while (silent.size() < SILENT) {
    for (std::size_t i = 0; i < BATCH; ++i) {
      silent.push_back(std::make_unique<QLocalSocket>());
      silent.back()->connectToServer(server->fullServerName());
    }
    ASSERT_TRUE(run_until([&] { return taken == silent.size(); }));
  }
  // Asks as a second start does, but stays once answered.
  QLocalSocket staying;
  QByteArray answer;
  QObject::connect(&staying, &QLocalSocket::readyRead, &staying,
                   [&] { answer += staying.readAll(); });
  staying.connectToServer(server->fullServerName());
  staying.write("front\n");
  QLocalSocket big;
  big.connectToServer(server->fullServerName());
  big.write(QByteArray("front\n") + QByteArray(8 << 20, 'x'));

  Handover handover = hand_over(HANDOVER_BOUND);
  EXPECT_TRUE(handover.window_came_forward);
  EXPECT_EQ(taken, SILENT + 3);
  EXPECT_LE(most_held, MOST_HANDOVER_CONNECTIONS);
  EXPECT_LE(most_kept, qint64{sizeof "front\n" - 1});
  EXPECT_TRUE(run_until([&] { return staying.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_EQ(answer, "front\n");
  EXPECT_TRUE(run_until([&] { return big.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_TRUE(run_until([&] {
    return std::ranges::all_of(silent, [](const std::unique_ptr<QLocalSocket>& asking) {
      return asking->state() == QLocalSocket::UnconnectedState;
    });
  }));
  EXPECT_TRUE(run_until([&] { return server->findChildren<QLocalSocket*>().isEmpty(); }));
}

}  // namespace
}  // namespace vesparo::shell
