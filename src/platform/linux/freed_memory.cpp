#include "platform/freed_memory.hpp"

#include <malloc.h>

#include <algorithm>
#include <climits>

namespace vesparo::platform {

void return_large_blocks_when_freed(std::size_t bytes) {
  // Left to itself, glibc raises the mmap threshold to the size of each large block
  // freed (up to 32 MiB) and the trim threshold to twice that, so that blocks of that
  // size, freed, stay in the arena of the thread that used them last, up to a whole heap
  // of 64 MiB per arena, which malloc_trim does not shrink. Set by hand, both stay put;
  // the trim threshold keeps glibc's own ratio to the mmap threshold.
  const auto limit = static_cast<int>(std::min<std::size_t>(bytes, INT_MAX / 2));
  ::mallopt(M_MMAP_THRESHOLD, limit);
  ::mallopt(M_TRIM_THRESHOLD, 2 * limit);
}

void give_back_freed_memory() {
  // Returns the main heap's free top and the free pages inside every arena.
  ::malloc_trim(0);
}

}  // namespace vesparo::platform
