#pragma once
// A thread of its own, with a stack of a chosen size, for building the context.

#include "base/result.hpp"

#include <cstddef>
#include <functional>

namespace vesparo::shell {

inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;

// Runs body on a new thread named name (at most 15 characters) with the given
// stack and waits for it. Fails only when the thread cannot be started; an
// exception out of body ends that thread only, said on standard error.
Result<void> run_on_own_thread(const char* name, std::size_t stack_size,
                               std::function<void()> body);

}  // namespace vesparo::shell
