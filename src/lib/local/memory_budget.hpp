#pragma once
// A share of memory that pieces of work running in parallel draw on: a piece that needs
// more than is left waits until others give theirs back, so large files are converted
// fewer at a time. A piece larger than the whole budget still runs, alone.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vesparo {

// Whether a piece needing `cost` bytes may start while `in_use` bytes are drawn.
constexpr bool fits_in_budget(std::uint64_t in_use, std::uint64_t cost, std::uint64_t budget) {
  return in_use == 0 || (cost <= budget && in_use <= budget - cost);
}

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : budget_(bytes) {}

  // Blocks until `cost` bytes fit, then draws them.
  void acquire(std::uint64_t cost) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return fits_in_budget(in_use_, cost, budget_); });
    in_use_ += cost;
  }

  void release(std::uint64_t cost) {
    {
      std::lock_guard lock(mutex_);
      in_use_ -= cost;
    }
    freed_.notify_all();
  }

 private:
  const std::uint64_t budget_;
  std::uint64_t in_use_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
};

// Draws `cost` bytes for as long as it lives.
class BudgetShare {
 public:
  BudgetShare(MemoryBudget& budget, std::uint64_t cost) : budget_(budget), cost_(cost) {
    budget_.acquire(cost_);
  }
  ~BudgetShare() { budget_.release(cost_); }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

 private:
  MemoryBudget& budget_;
  const std::uint64_t cost_;
};

}  // namespace vesparo
