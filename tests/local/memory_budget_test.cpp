// The share of memory the listings' parallel conversions draw on: never more at once than
// the budget, and a piece larger than the budget alone; and the workers they run on: a
// fixed few threads, which give back what was freed once the last running batch ends.

#include "lib/local/memory_budget.hpp"
#include "lib/local/conversion_workers.hpp"
#include "support/gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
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

// Pieces of many sizes on all cores: what runs at once never draws more than the
// budget, and the one piece beyond it runs with nothing beside it. Every piece draws
// something, since one that draws nothing may rightly run beside the large one.
TEST(MemoryBudget, LimitsWhatRunsAtOnceBySize) {
  const std::vector<std::uint64_t> costs = {40, 40, 40, 10, 10, 10, 150, 10, 10, 60, 60, 1, 30, 30};
  MemoryBudget budget(100);
  std::atomic<std::uint64_t> drawn{0};
  std::atomic<int> running{0};
  std::atomic<std::uint64_t> most_drawn{0};
  std::atomic<bool> large_had_company{false};
  ConversionWorkers workers(8, {});
  workers.run(costs.size(), [&](std::size_t i) {
    const BudgetShare share(budget, costs[i]);
    const std::uint64_t now = drawn += costs[i];
    const int together = ++running;
    std::uint64_t seen = most_drawn;
    while (now > seen && !most_drawn.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (costs[i] > 100 && (together > 1 || running > 1)) large_had_company = true;
    --running;
    drawn -= costs[i];
  });
  EXPECT_LE(most_drawn.load(), 150u);
  EXPECT_FALSE(large_had_company.load());
  // Apart from the large piece, no moment drew more than the budget: checked by the
  // sum of any pieces that ran together.
  EXPECT_TRUE(most_drawn.load() <= 100u || most_drawn.load() == 150u);
}

// Every batch's pieces run once each, on the workers alone, never on the threads that
// hand the batches in: however many batches overlap, no more threads than the workers
// ever hold the conversions' buffers.
TEST(ConversionWorkers, RunEveryPieceOnceOnTheirOwnThreads) {
  ConversionWorkers workers(3, {});
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::vector<std::atomic<int>> runs(6 * 40);
  {
    std::vector<std::jthread> callers;
    for (int batch = 0; batch < 6; ++batch) {
      callers.emplace_back([&, batch] {
        workers.run(40, [&](std::size_t i) {
          ++runs[batch * 40 + i];
          std::lock_guard held(lock);
          threads.insert(std::this_thread::get_id());
        });
        std::lock_guard held(lock);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
      });
    }
  }
  for (const auto& count : runs) EXPECT_EQ(count.load(), 1);
  EXPECT_LE(threads.size(), 3u);
}

// Several batches under way at once give back once, when the last of them ends; a batch
// alone gives back when it ends; one whose work fails throws and still gives back.
TEST(ConversionWorkers, GiveBackOnceTheLastRunningBatchEnds) {
  std::atomic<int> given_back{0};
  ConversionWorkers workers(4, [&] { ++given_back; });

  testing::Gate gate;
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;
  std::vector<std::jthread> callers;
  for (int batch = 0; batch < 3; ++batch) {
    callers.emplace_back([&] {
      workers.run(1, [&](std::size_t) {
        {
          std::lock_guard held(lock);
          ++running;
        }
        changed.notify_all();
        gate.wait();
      });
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

  workers.run(2, [](std::size_t) {});
  EXPECT_EQ(given_back.load(), 2);
  EXPECT_THROW(workers.run(3,
                           [](std::size_t i) {
                             if (i == 1) throw std::runtime_error("failed");
                           }),
               std::runtime_error);
  EXPECT_EQ(given_back.load(), 3);
}

}  // namespace
}  // namespace vesparo
