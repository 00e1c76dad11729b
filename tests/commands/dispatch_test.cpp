// How calls are matched, run and answered: exactly once, short ones on the
// dispatching thread one at a time, long ones on the task pool.

#include "command_fixture.hpp"
#include "support/gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace vesparo {
namespace {

using namespace std::chrono_literals;
using testing::CommandFixture;
using testing::Gate;

// A copy shares the answered-once state with its source. The copy's reject after the original's
// resolve is dropped, and copy.answered() reports true.
TEST(Responder, AnswersOnlyOnceWhateverIsCalled) {
  testing::AnswerLog log;
  Responder responder = log.responder();
  Responder copy = responder;
  responder.resolve(1);
  copy.reject("late");
  responder.resolve(2);
  EXPECT_TRUE(copy.answered());
  auto answers = log.answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].brief(), "ok:1");

  Responder rejected = log.responder();
  rejected.reject("Say \"no\" – ✓");
  rejected.resolve(3);
  // The rejection text is encoded as a JSON string: inner quotes are escaped and non-ASCII
  // characters are kept as they are.
  EXPECT_EQ(log.answers().at(1).brief(), R"(err:"Say \"no\" – ✓")");
}

TEST(Responder, RacingAnswersStillGiveOne) {
  std::atomic<int> answers{0};
  Responder responder([&](bool, std::string) { ++answers; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Eight threads each hold a copy and call resolve and reject 100 times in alternation, yet the
    // callback must run exactly once.
    threads.emplace_back([responder, i]() mutable {
      for (int k = 0; k < 100; ++k) {
        if ((i + k) % 2) {
          responder.resolve(k);
        } else {
          responder.reject("x");
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answers.load(), 1);
}

TEST(Dispatch, UnknownNamesAreLeftToTheCaller) {
  using namespace command_rows;
  CommandTable table({short_command("device_info", []() -> Result<int> { return 1; })});
  CommandFixture fixture;
  // These names differ from device_info by case, a trailing space, a prefix, a plugin-style name,
  // or by being empty. None matches and none is answered.
  for (const char* name : {"Device_info", "device_info ", "device", "plugin:app|version", ""}) {
    EXPECT_FALSE(fixture.call(table, name)) << name;
  }
  EXPECT_TRUE(fixture.call(table, "device_info"));
  ASSERT_TRUE(fixture.answers.wait_for(1));
  // Only the real name was answered: unknown names leave their responders uncalled.
  EXPECT_EQ(fixture.answers.answers().size(), 1u);
}

TEST(Dispatch, ShortCommandsAnswerOnTheCallersThreadAndBodyErrorsPassUnchanged) {
  using namespace command_rows;
  CommandTable table({
      short_command("library_delete", []() -> Result<void> { return {}; }),
      short_command("preset_read", []() -> Result<int> { return fail("not connected"); }),
  });
  CommandFixture fixture;
  ASSERT_TRUE(fixture.call(table, "library_delete"));
  ASSERT_TRUE(fixture.call(table, "preset_read"));
  // Answered before dispatch returned, on this thread.
  auto answers = fixture.answers.answers();
  ASSERT_EQ(answers.size(), 2u);
  // A Result<void> resolves to null, and a fail() text reaches the page unchanged.
  EXPECT_EQ(answers[0].brief(), "ok:null");
  EXPECT_EQ(answers[0].thread, std::this_thread::get_id());
  EXPECT_EQ(answers[1].brief(), R"(err:"not connected")");
}

TEST(Dispatch, LongCommandsAreAnsweredFromAWorkerAfterTheHandlerReturned) {
  using namespace command_rows;
  Gate gate;
  CommandTable table({
      long_command(
          "storage_slots",
          [&](Text kind) -> Result<std::string> {
            gate.wait();
            return kind;
          },
          arg<Text>("kind")),
  });
  CommandFixture fixture;
  ASSERT_TRUE(fixture.call(table, "storage_slots", R"({"kind":"table"})"));
  // The log is empty right after call returns, because the body is still held on a worker by the
  // gate.
  EXPECT_TRUE(fixture.answers.answers().empty());
  gate.open();
  ASSERT_TRUE(fixture.answers.wait_for(1));
  auto answer = fixture.answers.answers().at(0);
  EXPECT_EQ(answer.brief(), R"(ok:"table")");
  EXPECT_NE(answer.thread, std::this_thread::get_id());
}

TEST(Dispatch, ALongCommandsBadArgumentsAreAnsweredByItsTask) {
  using namespace command_rows;
  CommandTable table({
      long_command(
          "storage_slots", [](Text kind) -> Result<std::string> { return kind; },
          arg<Text>("kind")),
  });
  Gate gate;  // outlives the fixture, whose pool joins the tasks waiting on it
  CommandFixture fixture;
  // Occupy every worker so the task cannot run until the handler has returned.
  std::atomic<std::size_t> blocked{0};
  for (std::size_t i = 0; i < fixture.tasks.worker_count(); ++i) {
    fixture.tasks.submit([&] {
      ++blocked;
      gate.wait();
    });
  }
  // With every worker blocked the task stays queued, so call returns with nothing answered. The
  // missing kind is found only when the task runs.
  ASSERT_TRUE(fixture.call(table, "storage_slots", "{}"));
  EXPECT_TRUE(fixture.answers.answers().empty());
  gate.open();
  ASSERT_TRUE(fixture.answers.wait_for(1));
  auto answer = fixture.answers.answers().at(0);
  EXPECT_EQ(answer.brief(),
            R"(err:"invalid args `kind` for command `storage_slots`: command storage_slots )"
            R"(missing required key kind")");
  EXPECT_NE(answer.thread, std::this_thread::get_id());
}

TEST(Dispatch, ASecondLongCommandCanBeAnsweredFirst) {
  using namespace command_rows;
  Gate first_may_end;
  CommandTable table({
      long_command("storage_fw_status",
                   [&]() -> Result<std::string> {
                     first_may_end.wait();
                     return std::string("first");
                   }),
      long_command("storage_fw_clear",
                   []() -> Result<std::string> { return std::string("second"); }),
  });
  CommandFixture fixture;
  ASSERT_TRUE(fixture.call(table, "storage_fw_status"));
  ASSERT_TRUE(fixture.call(table, "storage_fw_clear"));
  // The first answer has to be storage_fw_clear's, because storage_fw_status waits on the gate
  // until after this.
  ASSERT_TRUE(fixture.answers.wait_for(1));
  first_may_end.open();
  ASSERT_TRUE(fixture.answers.wait_for(2));
  auto answers = fixture.answers.answers();
  EXPECT_EQ(answers[0].brief(), R"(ok:"second")");
  EXPECT_EQ(answers[1].brief(), R"(ok:"first")");
}

TEST(Dispatch, LongCommandsAreAnsweredWhileAShortCommandHoldsTheCaller) {
  using namespace command_rows;
  Gate long_may_end;
  CommandFixture fixture;
  CommandTable table({
      long_command("msc_status",
                   [&]() -> Result<int> {
                     long_may_end.wait();
                     return 1;
                   }),
      // Holds the caller until the long command has answered.
      short_command("status_read",
                    [&]() -> Result<int> {
                      // Opening the gate and then waiting for the long answer passes only if the
                      // long task runs apart from the thread held by this body.
                      long_may_end.open();
                      if (!fixture.answers.wait_for(1)) return fail("long command never answered");
                      return 2;
                    }),
  });
  ASSERT_TRUE(fixture.call(table, "msc_status"));
  ASSERT_TRUE(fixture.call(table, "status_read"));
  auto answers = fixture.answers.answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].brief(), "ok:1");
  EXPECT_EQ(answers[1].brief(), "ok:2");
}

TEST(Dispatch, AThrowingBodyStillAnswersAndTheWorkersGoOn) {
  using namespace command_rows;
  CommandTable table({
      long_command("storage_import_wav",
                   []() -> Result<int> { throw std::runtime_error("disk vanished"); }),
      short_command("library_list", []() -> Result<int> { throw 42; }),
      long_command("storage_fw_local_list", []() -> Result<int> { return 5; }),
  });
  CommandFixture fixture;
  ASSERT_TRUE(fixture.call(table, "storage_import_wav"));
  ASSERT_TRUE(fixture.answers.wait_for(1));
  ASSERT_TRUE(fixture.call(table, "library_list"));
  // More of them than there are workers, so a worker that died would show.
  const std::size_t more = fixture.tasks.worker_count() + 2;
  for (std::size_t i = 0; i < more; ++i) ASSERT_TRUE(fixture.call(table, "storage_import_wav"));
  ASSERT_TRUE(fixture.call(table, "storage_fw_local_list"));
  // That is 3 + more answers: the first import, library_list, the `more` imports, and
  // storage_fw_local_list.
  ASSERT_TRUE(fixture.answers.wait_for(3 + more));
  auto answers = fixture.answers.answers();
  // A thrown std::exception is reported with its what() text, while a thrown int gives only the
  // failed text.
  EXPECT_EQ(answers[0].brief(), R"(err:"command storage_import_wav failed: disk vanished")");
  EXPECT_EQ(answers[1].brief(), R"(err:"command library_list failed")");
  // The single ok:5 shows the workers still run tasks after more throwing bodies than there are
  // workers.
  EXPECT_EQ(std::count_if(answers.begin(), answers.end(),
                          [](const auto& a) { return a.brief() == "ok:5"; }),
            1);
}

TEST(Dispatch, ShortCommandsRunOneAtATimeWhateverThreadCalls) {
  using namespace command_rows;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  CommandTable table({
      short_command("status_read",
                    [&]() -> Result<void> {
                      int now = ++running;
                      int seen = most.load();
                      // The compare-exchange raises most only when now is larger, so bodies racing
                      // here cannot lose the maximum.
                      while (now > seen && !most.compare_exchange_weak(seen, now)) {
                      }
                      std::this_thread::yield();
                      --running;
                      return {};
                    }),
  });
  CommandFixture fixture;
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&] {
      // The six threads call dispatch_from directly through the fixture, so this checks that
      // dispatch itself runs short bodies one at a time.
      for (int i = 0; i < 200; ++i) fixture.call(table, "status_read");
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(fixture.answers.answers().size(), 6u * 200u);
}

TEST(Dispatch, EveryCallIsAnsweredExactlyOnceUnderLoad) {
  using namespace command_rows;
  CommandTable table({
      short_command(
          "preset_read", [](U8 slot) -> Result<int> { return slot; }, arg<U8>("slot")),
      short_command("status_read", []() -> Result<int> { throw std::runtime_error("x"); }),
      long_command(
          "storage_slots",
          [](Text kind) -> Result<std::string> {
            if (kind == "bad") return fail("unknown storage kind: bad");
            if (kind == "throw") throw std::runtime_error("boom");
            return kind;
          },
          arg<Text>("kind")),
  });
  CommandFixture fixture;
  constexpr int THREADS = 6;
  constexpr int CALLS = 400;
  // One counter per call: index t*CALLS+i gives each thread its own slice of 400.
  std::vector<std::atomic<int>> counts(THREADS * CALLS);
  // Every path must answer once: a good slot, a float slot and a numeric kind that fail decoding,
  // a body that throws, a fail() result, and a success.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"preset_read", R"({"slot":1})"},
      {"preset_read", R"({"slot":1.0})"},
      {"status_read", "{}"},
      {"storage_slots", R"({"kind":"table"})"},
      {"storage_slots", R"({"kind":"bad"})"},
      {"storage_slots", R"({"kind":"throw"})"},
      {"storage_slots", R"({"kind":5})"},
  };
  std::vector<std::thread> callers;
  for (int t = 0; t < THREADS; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < CALLS; ++i) {
        // Adding t shifts the pattern per thread, so different kinds of calls run at the same
        // time.
        const auto& [name, arguments] = calls[static_cast<std::size_t>(i + t) % calls.size()];
        auto& count = counts[static_cast<std::size_t>(t * CALLS + i)];
        Responder responder([&count](bool, std::string) { ++count; });
        ASSERT_TRUE(dispatch_from(table, Invocation{name, JsonText{arguments}, responder},
                                  fixture.context));
      }
    });
  }
  for (auto& caller : callers) caller.join();
  auto all_answered = [&] {
    return std::all_of(counts.begin(), counts.end(), [](const auto& c) { return c.load() >= 1; });
  };
  // Polls up to 2000 times at 10 ms, about 20 s, for the long tasks, then requires each count to
  // be exactly 1.
  for (int i = 0; i < 2000 && !all_answered(); ++i) std::this_thread::sleep_for(10ms);
  for (const auto& count : counts) ASSERT_EQ(count.load(), 1);
}

TEST(CommandTable, RefusesANameListedTwice) {
  using namespace command_rows;
  auto row = [] { return short_command("echo", []() -> Result<int> { return 0; }); };
  // Two rows named echo make the constructor throw std::logic_error.
  EXPECT_THROW(CommandTable({row(), row()}), std::logic_error);
}

TEST(TaskPool, HasAtLeastFourWorkers) {
  // Even when asked for one worker, the pool has at least four.
  EXPECT_GE(TaskPool(1).worker_count(), 4u);
  EXPECT_GE(TaskPool().worker_count(), 4u);
}

}  // namespace
}  // namespace vesparo
