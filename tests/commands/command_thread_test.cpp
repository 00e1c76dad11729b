// The command thread: the caller only hands a call over; short commands run on one
// thread of their own, in arrival order, one at a time, and every call is answered
// exactly once, whatever the pedal does and even when the program closes.

#include "lib/commands/command_thread.hpp"
#include "lib/device/message_types.hpp"
#include "pedal_fixture.hpp"
#include "support/gate.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace vesparo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Answer;
using testing::CommandFixture;
using testing::Gate;
using namespace message_type;

// Counts how many calls of each id reached the page, to see that none is answered twice.
class CountingAnswers {
 public:
  // Each responder is bound to one call id. count_ exposes a second answer for the same id, and
  // last_ keeps the latest text as ok: or err: followed by the JSON.
  Responder responder(int id) {
    return Responder([this, id](bool ok, std::string json_text) {
      std::lock_guard lock(mutex_);
      ++count_[id];
      last_[id] = (ok ? "ok:" : "err:") + json_text;
      changed_.notify_all();
    });
  }
  // Waits until `ids` distinct ids have answered, not `ids` answers in total. It gives up after 20
  // s and returns false.
  bool wait_for(std::size_t ids) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return count_.size() >= ids; });
  }
  std::map<int, int> counts() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  std::map<int, std::string> answers() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, int> count_;
  std::map<int, std::string> last_;
};

Invocation call(std::string name, std::string arguments, Responder responder) {
  return Invocation{std::move(name), JsonText{std::move(arguments)}, std::move(responder)};
}

// Six threads dispatch 200 calls each. The body records how many bodies run at once, which thread
// it is on and the (caller, index) order.
TEST(CommandThread, KeepsEachCallersOrderAndRunsOneCommandAtATimeOffTheCallers) {
  using namespace command_rows;
  std::mutex mutex;
  std::vector<std::pair<int, int>> ran;  // (caller, call) in the order the bodies ran
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::set<std::thread::id> body_threads;
  CommandTable table({short_command(
      "preset_read",
      [&](U8 caller, U8 index) -> Result<int> {
        const int now = ++running;
        most_running.store(std::max(most_running.load(), now));
        // Yielding widens the window in which a second body, if one ran at the same time, would
        // push running above 1.
        std::this_thread::yield();
        {
          std::lock_guard lock(mutex);
          ran.emplace_back(caller, index);
          body_threads.insert(std::this_thread::get_id());
        }
        --running;
        return caller * 1000 + index;
      },
      arg<U8>("caller"), arg<U8>("index"))});
  CommandFixture fixture;
  CountingAnswers answers;
  constexpr int callers = 6;
  constexpr int calls = 200;
  {
    // The scope ends only after all answers have arrived, destroying the command thread before ran
    // and body_threads are read.
    CommandThread commands(fixture.context, table);
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
      threads.emplace_back([&, c] {
        for (int i = 0; i < calls; ++i) {
          EXPECT_TRUE(commands.dispatch(call("preset_read",
                                             fmt::format(R"({{"caller":{},"index":{}}})", c, i),
                                             answers.responder(c * 1000 + i))));
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // That is 1200 distinct ids: c*1000+i runs from 0..199 up to 5000..5199.
    ASSERT_TRUE(answers.wait_for(callers * calls));
  }

  EXPECT_EQ(most_running.load(), 1);
  ASSERT_EQ(body_threads.size(), 1u);
  EXPECT_NE(*body_threads.begin(), std::this_thread::get_id());
  std::vector<int> next(callers, 0);
  // next[caller] is the index that caller's next call must have, so each caller's calls must have
  // run as 0, 1, 2, and so on, however they interleaved with other callers.
  for (auto [caller, index] : ran) EXPECT_EQ(index, next[caller]++) << "caller " << caller;
  for (auto [id, count] : answers.counts()) EXPECT_EQ(count, 1) << id;
  // 5199 is caller 5's last call (5*1000+199), and the body echoes the same number.
  EXPECT_EQ(answers.answers().at(5199), "ok:5199");
}

// device_info holds the command thread on the gate and status_read queues behind it, yet the long
// msc_status is answered meanwhile.
TEST(CommandThread, TheCallerIsFreeWhileABodyWaitsAndLongCommandsDoNotQueueBehindIt) {
  using namespace command_rows;
  Gate gate;
  CommandTable table({
      short_command("device_info",
                    [&]() -> Result<int> {
                      gate.wait();
                      return 1;
                    }),
      short_command("status_read", []() -> Result<int> { return 2; }),
      long_command("msc_status", []() -> Result<int> { return 3; }),
  });
  CommandFixture fixture;
  CountingAnswers answers;
  CommandThread commands(fixture.context, table);
  ASSERT_TRUE(commands.dispatch(call("device_info", "{}", answers.responder(1))));
  ASSERT_TRUE(commands.dispatch(call("status_read", "{}", answers.responder(2))));
  ASSERT_TRUE(commands.dispatch(call("msc_status", "{}", answers.responder(3))));
  // Matching is case-sensitive: the name is refused, and responder 4 is never called.
  EXPECT_FALSE(commands.dispatch(call("Device_info", "{}", answers.responder(4))));
  ASSERT_TRUE(answers.wait_for(1));
  // Only the long command has answered, because status_read is still queued behind the held
  // device_info.
  EXPECT_EQ(answers.answers(), (std::map<int, std::string>{{3, "ok:3"}}));
  gate.open();
  ASSERT_TRUE(answers.wait_for(3));
  EXPECT_EQ(answers.answers(), (std::map<int, std::string>{{1, "ok:1"}, {2, "ok:2"}, {3, "ok:3"}}));
}

TEST(CommandThread, ClosingAnswersTheQueuedCallsLetsTheRunningOneFinishAndRefusesLaterOnes) {
  using namespace command_rows;
  Gate gate;
  std::promise<void> started;
  std::atomic<int> bodies{0};
  CommandTable table({
      short_command("device_info",
                    [&]() -> Result<int> {
                      started.set_value();
                      gate.wait();
                      return 1;
                    }),
      short_command("status_read", [&]() -> Result<int> { return ++bodies; }),
  });
  CommandFixture fixture;
  CountingAnswers answers;
  auto commands = std::make_unique<CommandThread>(fixture.context, table);
  ASSERT_TRUE(commands->dispatch(call("device_info", "{}", answers.responder(0))));
  // Waiting on started makes sure device_info is already running, not queued, before the five
  // status_read calls line up behind it.
  started.get_future().wait();
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(commands->dispatch(call("status_read", "{}", answers.responder(i))));
  }
  // The queued calls are answered while the running one still waits.
  CommandThread* const closing_thread = commands.get();
  // Destruction runs on another thread because it blocks until the held body ends.
  auto closing = std::async(std::launch::async, [&] { commands.reset(); });
  ASSERT_TRUE(answers.wait_for(5));
  // Id 0 is still held behind the gate, yet the five queued calls are already answered, so closing
  // does not wait for the running body before answering them.
  EXPECT_EQ(answers.counts().count(0), 0u);
  // A call that arrives now is answered at once, on the caller's thread, not queued.
  ASSERT_TRUE(closing_thread->dispatch(call("status_read", "{}", answers.responder(6))));
  EXPECT_EQ(answers.counts().count(6), 1u);
  gate.open();
  closing.get();

  // All six calls that never ran get this same rejection. bodies stays 0 because no status_read
  // body started.
  const std::string closing_text = fmt::format(R"(err:"{}")", PROGRAM_CLOSING_TEXT);
  auto given = answers.answers();
  ASSERT_EQ(given.size(), 7u);
  EXPECT_EQ(given.at(0), "ok:1");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(given.at(i), closing_text) << i;
  for (auto [id, count] : answers.counts()) EXPECT_EQ(count, 1) << id;
  EXPECT_EQ(bodies.load(), 0);
}

TEST(CommandThread, ADisconnectGoesAheadOfTheQueueAndTheQueuedCallsToThePedalFailAtOnce) {
  using namespace command_rows;
  Gate gate;
  std::promise<void> started;
  std::mutex mutex;
  std::vector<std::string> ran;
  auto note = [&](const char* name) {
    std::lock_guard lock(mutex);
    ran.emplace_back(name);
  };
  CommandRow disconnect_row = short_command(
      "disconnect",
      [&](LinkState&) -> Result<int> {
        note("disconnect");
        return 0;
      },
      from_state);
  // ends_link makes this row jump the queue and fail the queued calls that take the link state.
  disconnect_row.ends_link = true;
  CommandTable table({
      short_command(
          "preset_write",
          [&](LinkState&) -> Result<int> {
            started.set_value();
            gate.wait();
            note("preset_write");
            return 1;
          },
          from_state),
      short_command(
          "preset_read",
          [&](LinkState&) -> Result<int> {
            note("preset_read");
            return 2;
          },
          from_state),
      short_command(
          "library_list",
          [&](const AppHandle&) -> Result<int> {
            note("library_list");
            return 3;
          },
          from_app),
      disconnect_row,
  });
  CommandFixture fixture;
  CountingAnswers answers;
  CommandThread commands(fixture.context, table);
  ASSERT_TRUE(commands.dispatch(call("preset_write", "{}", answers.responder(1))));
  started.get_future().wait();
  ASSERT_TRUE(commands.dispatch(call("preset_read", "{}", answers.responder(2))));
  ASSERT_TRUE(commands.dispatch(call("library_list", "{}", answers.responder(3))));
  ASSERT_TRUE(commands.dispatch(call("preset_read", "{}", answers.responder(4))));
  ASSERT_TRUE(commands.dispatch(call("disconnect", "{}", answers.responder(5))));
  ASSERT_TRUE(commands.dispatch(call("preset_read", "{}", answers.responder(6))));

  // While the call on the wire still waits, the queued calls to the pedal are answered.
  ASSERT_TRUE(answers.wait_for(2));
  const std::string disconnected = fmt::format(R"(err:"{}")", DISCONNECTED_TEXT);
  // Calls 2 and 4 take LinkState and are failed at once. Call 3 uses only the app handle and stays
  // queued. Call 6 came after the disconnect, so it is kept.
  EXPECT_EQ(answers.answers(), (std::map<int, std::string>{{2, disconnected}, {4, disconnected}}));
  gate.open();
  ASSERT_TRUE(answers.wait_for(6));
  auto given = answers.answers();
  EXPECT_EQ(given.at(1), "ok:1");
  EXPECT_EQ(given.at(3), "ok:3");
  EXPECT_EQ(given.at(5), "ok:0");
  EXPECT_EQ(given.at(6), "ok:2");  // asked for after the disconnect: runs after it
  // The disconnect runs right after the held write and before library_list, even though
  // library_list was queued earlier. The failed preset_reads never ran.
  EXPECT_EQ(
      ran, (std::vector<std::string>{"preset_write", "disconnect", "library_list", "preset_read"}));
  for (auto [id, count] : answers.counts()) EXPECT_EQ(count, 1) << id;
}

// The product's table on the command thread against the simulated pedal.
class CommandThreadWithPedal : public testing::WithSimulatedPedal {
 protected:
  void SetUp() override {
    start_pedal("vesparo-command-thread");
    // If start_pedal recorded a fatal failure, SetUp stops instead of building a command thread on
    // it.
    if (HasFatalFailure()) return;
    commands_ = std::make_unique<CommandThread>(fixture_->context);
    // Every test starts connected: the connect uses id -1 and must answer ok:null before any test
    // queues its calls.
    ASSERT_TRUE(commands_->dispatch(call("connect", "{}", answers_.responder(-1))));
    ASSERT_TRUE(answers_.wait_for(1));
    ASSERT_EQ(answers_.answers().at(-1), "ok:null");
  }

  void TearDown() override {
    // The command thread is closed first, while the simulated pedal still exists.
    commands_.reset();
    WithSimulatedPedal::TearDown();
  }

  // Queues `name` as call `id`.
  void queue(int id, const std::string& name, const std::string& arguments = "{}") {
    ASSERT_TRUE(commands_->dispatch(call(name, arguments, answers_.responder(id))));
  }

  CountingAnswers answers_;
  std::unique_ptr<CommandThread> commands_;
};

TEST_F(CommandThreadWithPedal, ASilentRequestEndsAtItsTimeOutAndTheCallsBehindItStillRun) {
  // The pedal never replies to DEVICE_INFO. Calls 2 and 3 get their answers only after call 1
  // times out, and wait_for(4) also counts the connect's id -1.
  simulator_->set_fault(DEVICE_INFO, {pedalsim::ReplyFault::Kind::silent, 0, {}});
  queue(1, "device_info");
  queue(2, "status_read");
  queue(3, "preset_meta_read", R"({"slot":4})");
  ASSERT_TRUE(answers_.wait_for(4));
  auto given = answers_.answers();
  EXPECT_TRUE(given.at(1).starts_with(R"(err:"no response to request 0x02 (SEQ )")) << given.at(1);
  EXPECT_TRUE(given.at(2).starts_with("ok:{")) << given.at(2);
  EXPECT_TRUE(given.at(3).starts_with(R"(ok:{"slot":4,)")) << given.at(3);
  for (auto [id, count] : answers_.counts()) EXPECT_EQ(count, 1) << id;
}

TEST_F(CommandThreadWithPedal, AnUnplugFailsTheWaitingRequestAndEveryOneBehindItWithTheLinksText) {
  // A write waits 3 s for its reply; held, it can only end through the unplug.
  simulator_->set_fault(PRESET_WRITE, {pedalsim::ReplyFault::Kind::hold, 0, {}});
  // A JSON array of 256 zeros serves as the vps argument.
  const std::string image = nlohmann::json(std::vector<int>(256, 0)).dump();
  queue(1, "preset_write", R"({"slot":9,"vps":)" + image + "}");
  queue(2, "preset_read", R"({"slot":1})");
  queue(3, "device_info");
  // The unplug is done only once the simulator has received a request, and that request is checked
  // to be the write.
  ASSERT_TRUE(simulator_->wait_for_requests(1, 20s));
  ASSERT_EQ(simulator_->requests().back().type, PRESET_WRITE);
  simulator_->unplug();
  ASSERT_TRUE(answers_.wait_for(4));
  auto given = answers_.answers();
  // The write was on the wire and may have landed; the two behind it never left.
  EXPECT_TRUE(given.at(1).starts_with(R"(err:"no response to request 0x12 (SEQ )")) << given.at(1);
  EXPECT_TRUE(given.at(1).ends_with(R"(): I/O thread is gone")")) << given.at(1);
  // The calls that were never sent fail with the link's text alone, with no request prefix.
  for (int id : {2, 3}) EXPECT_EQ(given.at(id), R"(err:"I/O thread is gone")") << id;
  for (auto [id, count] : answers_.counts()) EXPECT_EQ(count, 1) << id;

  // After an unplug, disconnect still succeeds and returns null.
  queue(4, "disconnect");
  ASSERT_TRUE(answers_.wait_for(5));
  EXPECT_EQ(answers_.answers().at(4), "ok:null");
}

TEST_F(CommandThreadWithPedal,
       ADisconnectLetsTheHeldRequestKeepItsTimeOutAndNothingQueuedReachesThePedal) {
  simulator_->set_fault(PRESET_WRITE, {pedalsim::ReplyFault::Kind::hold, 0, {}});
  const std::string image = nlohmann::json(std::vector<int>(256, 0)).dump();
  queue(1, "preset_write", R"({"slot":9,"vps":)" + image + "}");
  queue(2, "preset_write", R"({"slot":10,"vps":)" + image + "}");
  queue(3, "preset_meta_read", R"({"slot":10})");
  ASSERT_TRUE(simulator_->wait_for_requests(1, 20s));
  const auto before = simulator_->requests().size();
  queue(4, "disconnect");
  ASSERT_TRUE(answers_.wait_for(3));  // the connect's and the two queued ones, at once
  EXPECT_EQ(answers_.counts().count(1), 0u);
  // Five ids adds call 1, which ends on its own time-out, and call 4, the disconnect.
  ASSERT_TRUE(answers_.wait_for(5));
  auto given = answers_.answers();
  // Its own time-out ended it, not the disconnect.
  EXPECT_TRUE(given.at(1).starts_with(R"(err:"no response to request 0x12 (SEQ )")) << given.at(1);
  EXPECT_NE(given.at(1).find(") within "), std::string::npos) << given.at(1);
  for (int id : {2, 3}) EXPECT_EQ(given.at(id), R"(err:"disconnected")") << id;
  EXPECT_EQ(given.at(4), "ok:null");
  // No request reached the simulator after the disconnect: the queued write and meta read were
  // never sent.
  EXPECT_EQ(simulator_->requests().size(), before);
}

}  // namespace
}  // namespace vesparo
