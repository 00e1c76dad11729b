#pragma once
// Runs independent pieces of one command's work on threads of their own, so a listing
// that converts many files uses the machine's cores while the task pool stays free for
// the drive watcher's polls.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vesparo {

// Calls work(i) once for every i below count, on the calling thread and on up to one
// thread less than the machine has cores; returns when every call has returned. The first
// exception out of `work` ends the remaining calls and is thrown here.
template <typename Work>
void for_each_index_in_parallel(std::size_t count, Work&& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto take_and_do = [&] {
    try {
      for (std::size_t i = next++; i < count; i = next++) work(i);
    } catch (...) {
      next = count;
      std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(count, cores) > 0 ? std::min(count, cores) - 1 : 0;
  std::vector<std::jthread> threads;
  threads.reserve(helpers);
  for (std::size_t n = 0; n < helpers; ++n) threads.emplace_back(take_and_do);
  take_and_do();
  threads.clear();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vesparo
