#pragma once
// Work handed to the pedal's thread from other threads, and the descriptor that
// wakes the thread's poll when work arrives.

#include "base/result.hpp"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vesparo::pedalsim {

class TaskQueue {
 public:
  TaskQueue() = default;
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  Result<void> open();
  int wake_fd() const { return wake_fd_; }

  // Runs `work` on `owner` and waits for it; at once when called on `owner` itself
  // or before `owner` runs.
  void run_on(const std::thread& owner, const std::function<void()>& work);
  // Makes the owner's poll return.
  void wake();
  // On the owner: takes the wake-up and runs the work queued so far.
  void run_queued();

 private:
  int wake_fd_ = -1;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace vesparo::pedalsim
