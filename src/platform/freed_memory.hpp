#pragma once
// Memory the program has freed but the C library still holds for later allocations.

#include <cstddef>

namespace vesparo::platform {

// From now on, in every thread, blocks of `bytes` or more come from the system and go
// straight back to it when freed, and a store's free end goes back once it outgrows twice
// that, rather than the C library raising both limits as large blocks come and go and
// keeping the freed blocks in each thread's store. Process-wide, and for good.
void return_large_blocks_when_freed(std::size_t bytes);

// Gives what the C library holds free back to the system, in every thread's store of it,
// so that a burst of large work that has ended leaves no lasting trace. It costs a walk
// over the free blocks: call it once a burst ends, not after every allocation.
void give_back_freed_memory();

}  // namespace vesparo::platform
