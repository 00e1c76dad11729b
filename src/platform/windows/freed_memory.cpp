#include "platform/freed_memory.hpp"

#include <malloc.h>

namespace vesparo::platform {

void return_large_blocks_when_freed(std::size_t) {
  // The system heap does so already: blocks of about half a megabyte and more are
  // allocations of their own, given back when freed.
}

void give_back_freed_memory() {
  // The C run-time's heap gives back the free space it holds.
  ::_heapmin();
}

}  // namespace vesparo::platform
