#pragma once
// A share of memory that pieces of work running in parallel draw on: a piece that needs
// more than is left waits until others give theirs back, so large files are converted
// fewer at a time. A piece larger than the whole budget still runs, alone.

#include <cstdint>

namespace vesparo {

// Whether a piece needing `cost` bytes may start while `in_use` bytes are drawn.
constexpr bool fits_in_budget(std::uint64_t in_use, std::uint64_t cost, std::uint64_t budget) {
  return in_use == 0 || (cost <= budget && in_use <= budget - cost);
}

}  // namespace vesparo
