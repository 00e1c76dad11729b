#pragma once
// Worker threads for the long commands. Each task runs to its end on one worker;
// there are at least four so that one long import cannot starve the drive watcher.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesparo {

class TaskPool {
 public:
  static constexpr std::size_t MIN_WORKERS = 4;

  // One worker per logical processor, never fewer than MIN_WORKERS.
  TaskPool();
  explicit TaskPool(std::size_t workers);
  // Lets running tasks finish; tasks still queued are dropped.
  ~TaskPool();

  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // The task is detached: nothing waits for it or cancels it. An exception
  // escaping it ends that task alone.
  void submit(std::function<void()> task);

  std::size_t worker_count() const { return workers_.size(); }

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vesparo
