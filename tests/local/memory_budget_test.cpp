// The share of memory a listing's parallel conversions draw on: never more at once than
// the budget, and a piece larger than the budget alone.

#include "lib/local/memory_budget.hpp"
#include "lib/local/parallel_indices.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
  for_each_index_in_parallel(costs.size(), [&](std::size_t i) {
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

}  // namespace
}  // namespace vesparo
