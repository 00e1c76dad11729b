#pragma once
// Which batch's next piece a free worker takes. The batches take turns, and a piece whose
// share of the budget cannot be drawn yet is passed over, so that it holds no worker
// while a smaller one fits beside what runs; but it is passed over only so many times,
// after which nothing starts before it, so that what runs drains and it gets its turn.

#include "lib/local/memory_budget.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vesparo {

// How often a piece that does not fit may be passed over before everything waits for it.
inline constexpr std::size_t PASSES_BEFORE_WAITING = 64;

struct NextPiece {
  std::uint64_t cost = 0;
  std::size_t passed = 0;  // how often it was passed over
};

// The index, in turn order, of the piece to start while `in_use` of `budget` bytes is
// drawn; none when no piece may start now.
constexpr std::optional<std::size_t> choose_turn(std::span<const NextPiece> turns,
                                                 std::uint64_t in_use, std::uint64_t budget,
                                                 std::size_t passes_before_waiting) {
  for (std::size_t i = 0; i < turns.size(); ++i) {
    if (fits_in_budget(in_use, turns[i].cost, budget)) return i;
    if (turns[i].passed >= passes_before_waiting) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vesparo
