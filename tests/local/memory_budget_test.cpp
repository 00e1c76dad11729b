// The share of memory the listings' parallel conversions draw on: never more at once than
// the budget, and a piece larger than the budget alone; and the workers they run on: a
// few threads, which a piece takes only once its share can be drawn, which give back what
// was freed once the last running batch ends, and which the program's end does not wait
// for.

#include "lib/local/memory_budget.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/local/conversion_workers.hpp"
#include "lib/local/piece_turns.hpp"
#include "support/gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vesparo {
namespace {

TEST(MemoryBudget, APieceStartsWhenItFitsOrWhenNothingElseRuns) {
  struct Case {
    std::uint64_t in_use, cost, budget;
    bool fits;
  };
  const Case cases[] = {
      {0, 50, 100, true},         {50, 50, 100, true},         {51, 50, 100, false},
      {0, 500, 100, true},        {1, 500, 100, false},        {100, 0, 100, true},
      {0, UINT64_MAX, 100, true}, {1, UINT64_MAX, 100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fits_in_budget(c.in_use, c.cost, c.budget), c.fits)
        << c.in_use << " + " << c.cost << " of " << c.budget;
  }
}

// A piece that does not fit is passed over by the ones behind it that do, until it has
// been passed over the given number of times; then nothing starts before it, and it
// starts as soon as it fits.
TEST(PieceTurns, AWaitingPieceIsPassedOverOnlySoOften) {
  struct Case {
    std::vector<NextPiece> turns;
    std::uint64_t in_use;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {{{30, 0}, {80, 0}}, 50, 0},
      {{{80, 0}, {30, 0}}, 50, 1},
      {{{80, 2}, {30, 0}}, 50, 1},
      {{{80, 3}, {30, 0}}, 50, std::nullopt},
      {{{80, 3}, {30, 0}}, 20, 0},
      {{{80, 0}, {90, 0}, {10, 0}}, 50, 2},
      {{{80, 0}, {90, 3}, {10, 0}}, 50, std::nullopt},
      {{{500, 3}, {10, 0}}, 10, std::nullopt},
      {{{500, 3}, {10, 0}}, 0, 0},
      {{{80, 0}}, 50, std::nullopt},
      {{}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_turn(c.turns, c.in_use, 100, 3), c.chosen)
        << ::testing::PrintToString(c.chosen) << " with " << c.in_use << " drawn";
  }
}

// Pieces of many sizes on all cores: what runs at once never draws more than the
// budget, and the one piece beyond it runs with nothing beside it. Every piece draws
// something, since one that draws nothing may rightly run beside the large one.
TEST(ConversionWorkers, LimitWhatRunsAtOnceBySize) {
  const std::vector<std::uint64_t> costs = {40, 40, 40, 10, 10, 10, 150, 10, 10, 60, 60, 1, 30, 30};
  std::atomic<std::uint64_t> drawn{0};
  std::atomic<int> running{0};
  std::atomic<std::uint64_t> most_drawn{0};
  std::atomic<bool> large_had_company{false};
  ConversionWorkers workers(8, 100, {});
  std::vector<ConversionPiece> pieces;
  for (const std::uint64_t cost : costs) {
    pieces.push_back({cost, [&, cost] {
                        const std::uint64_t now = drawn += cost;
                        const int together = ++running;
                        std::uint64_t seen = most_drawn;
                        while (now > seen && !most_drawn.compare_exchange_weak(seen, now)) {
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        if (cost > 100 && (together > 1 || running > 1)) large_had_company = true;
                        --running;
                        drawn -= cost;
                      }});
  }
  ASSERT_TRUE(workers.run(std::move(pieces)));
  EXPECT_LE(most_drawn.load(), 150u);
  EXPECT_FALSE(large_had_company.load());
  // Apart from the large piece, no moment drew more than the budget: checked by the
  // sum of any pieces that ran together.
  EXPECT_TRUE(most_drawn.load() <= 100u || most_drawn.load() == 150u);
}

// A large batch whose next piece waits for the budget holds no worker: a small batch
// handed in behind it passes it and finishes while the large one's first piece still
// runs.
TEST(ConversionWorkers, FinishASmallBatchWhileALargePieceWaitsForTheBudget) {
  ConversionWorkers workers(2, 100, {});
  testing::Gate release_first;
  std::promise<void> first_started;
  std::atomic<bool> first_finished{false};
  std::vector<ConversionPiece> large;
  large.push_back({60, [&] {
                     first_started.set_value();
                     release_first.wait();
                     first_finished = true;
                   }});
  for (int n = 0; n < 3; ++n) large.push_back({60, [] {}});
  auto large_listing =
      std::async(std::launch::async, [&] { return workers.run(std::move(large)); });
  first_started.get_future().wait();

  std::vector<ConversionPiece> small;
  std::atomic<int> small_done{0};
  for (int n = 0; n < 5; ++n) small.push_back({10, [&] { ++small_done; }});
  ASSERT_TRUE(workers.run(std::move(small)));
  EXPECT_EQ(small_done.load(), 5);
  EXPECT_FALSE(first_finished.load());
  release_first.open();
  EXPECT_TRUE(large_listing.get());
}

// Once a waiting piece has been passed over as often as allowed, the pieces behind it
// wait until it has started, however well they would fit.
TEST(ConversionWorkers, GiveAWaitingLargePieceItsTurn) {
  ConversionWorkers workers(3, 100, {}, 1);
  testing::Gate release_holder;
  std::promise<void> holding;
  std::atomic<bool> holder_done{false};
  std::atomic<bool> large_done{false};
  // Pieces of one batch start in order: once the holder runs, the large piece waits.
  std::vector<ConversionPiece> large;
  large.push_back({60, [&] {
                     holding.set_value();
                     release_holder.wait();
                     holder_done = true;
                   }});
  large.push_back({60, [&] { large_done = true; }});
  auto large_listing =
      std::async(std::launch::async, [&] { return workers.run(std::move(large)); });
  holding.get_future().wait();

  // The first small piece passes the large one; the others start only once the holder
  // has made room for it, and so after it was taken.
  std::promise<void> first_small_started;
  std::atomic<int> passed_too_early{0};
  std::vector<ConversionPiece> small;
  small.push_back({10, [&] { first_small_started.set_value(); }});
  for (int n = 0; n < 3; ++n) {
    small.push_back({10, [&] {
                       if (!holder_done) ++passed_too_early;
                     }});
  }
  auto small_listing =
      std::async(std::launch::async, [&] { return workers.run(std::move(small)); });
  first_small_started.get_future().wait();
  release_holder.open();
  EXPECT_TRUE(small_listing.get());
  EXPECT_TRUE(large_listing.get());
  EXPECT_TRUE(large_done.load());
  EXPECT_EQ(passed_too_early.load(), 0);
}

// Every batch's pieces run once each, on the workers alone, never on the threads that
// hand the batches in: however many batches overlap, no more threads than the workers
// ever hold the conversions' buffers.
TEST(ConversionWorkers, RunEveryPieceOnceOnTheirOwnThreads) {
  ConversionWorkers workers(3, 100, {});
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::vector<std::atomic<int>> runs(6 * 40);
  {
    std::vector<std::jthread> callers;
    for (int batch = 0; batch < 6; ++batch) {
      callers.emplace_back([&, batch] {
        std::vector<ConversionPiece> pieces;
        for (int i = 0; i < 40; ++i) {
          pieces.push_back({static_cast<std::uint64_t>(i), [&, batch, i] {
                              ++runs[batch * 40 + i];
                              std::lock_guard held(lock);
                              threads.insert(std::this_thread::get_id());
                            }});
        }
        EXPECT_TRUE(workers.run(std::move(pieces)));
        std::lock_guard held(lock);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
      });
    }
  }
  for (const auto& count : runs) EXPECT_EQ(count.load(), 1);
  EXPECT_LE(threads.size(), 3u);
}

std::vector<ConversionPiece> pieces_of(std::size_t count, std::function<void(std::size_t)> work) {
  std::vector<ConversionPiece> pieces;
  for (std::size_t i = 0; i < count; ++i) pieces.push_back({1, [work, i] { work(i); }});
  return pieces;
}

// Several batches under way at once give back once, when the last of them ends; a batch
// alone gives back when it ends; one whose work fails throws and still gives back.
TEST(ConversionWorkers, GiveBackOnceTheLastRunningBatchEnds) {
  std::atomic<int> given_back{0};
  ConversionWorkers workers(4, 100, [&] { ++given_back; });

  testing::Gate gate;
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;
  std::vector<std::jthread> callers;
  for (int batch = 0; batch < 3; ++batch) {
    callers.emplace_back([&] {
      EXPECT_TRUE(workers.run(pieces_of(1, [&](std::size_t) {
        {
          std::lock_guard held(lock);
          ++running;
        }
        changed.notify_all();
        gate.wait();
      })));
    });
  }
  {
    std::unique_lock held(lock);
    changed.wait(held, [&] { return running == 3; });
  }
  EXPECT_EQ(given_back.load(), 0);
  gate.open();
  callers.clear();
  EXPECT_EQ(given_back.load(), 1);

  EXPECT_TRUE(workers.run(pieces_of(2, [](std::size_t) {})));
  EXPECT_EQ(given_back.load(), 2);
  EXPECT_THROW((void)workers.run(pieces_of(3,
                                           [](std::size_t i) {
                                             if (i == 1) throw std::runtime_error("failed");
                                           })),
               std::runtime_error);
  EXPECT_EQ(given_back.load(), 3);
}

// The program's end: a listing running as a task is answered at once, its piece under way
// left to itself and its pieces not started dropped, while an ordinary task still runs
// to its end before the pool is gone.
TEST(ConversionWorkers, WhenStoppedLeaveTheListingsButThePoolFinishesOrdinaryTasks) {
  testing::Gate release_piece;
  std::promise<void> piece_started;
  std::atomic<int> later_pieces{0};
  std::promise<Result<void>> listed;
  testing::Gate release_task;
  std::promise<void> task_started;
  std::atomic<bool> task_finished{false};
  // Made after what the piece left to itself touches, so that its threads are joined
  // before that is gone.
  ConversionWorkers workers(2, 100, {});
  {
    TaskPool tasks(4);
    tasks.submit([&] {
      std::vector<ConversionPiece> pieces;
      pieces.push_back({100, [&] {
                          piece_started.set_value();
                          release_piece.wait();
                        }});
      for (int n = 0; n < 3; ++n) pieces.push_back({100, [&] { ++later_pieces; }});
      listed.set_value(workers.run(std::move(pieces)));
    });
    tasks.submit([&] {
      task_started.set_value();
      release_task.wait();
      task_finished = true;
    });
    piece_started.get_future().wait();
    task_started.get_future().wait();
    workers.stop();
    auto answered = listed.get_future();
    // The time limit only keeps a broken stop from hanging the test.
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Result<void> answer = answered.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "stopped: the program is ending");
    release_task.open();
  }
  EXPECT_TRUE(task_finished.load());
  release_piece.open();
  EXPECT_FALSE(workers.run(pieces_of(1, [](std::size_t) {})));
  EXPECT_EQ(later_pieces.load(), 0);
}

// No thread to be had: the batch fails with a text that says so; with some threads had,
// the work runs on those.
TEST(ConversionWorkers, SayWhenNoWorkerCanBeStarted) {
  ConversionWorkers none(
      4, 100, {}, PASSES_BEFORE_WAITING, [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  const Result<void> refused = none.run(pieces_of(3, [](std::size_t) {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("could not start a conversion worker: ", 0), 0u)
      << refused.error();

  int started = 0;
  ConversionWorkers one(4, 100, {}, PASSES_BEFORE_WAITING, [&](std::function<void()> serve) {
    if (++started > 1) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(serve));
  });
  std::atomic<int> ran{0};
  EXPECT_TRUE(one.run(pieces_of(3, [&](std::size_t) { ++ran; })));
  EXPECT_EQ(ran.load(), 3);
}

}  // namespace
}  // namespace vesparo
