/*
 * Hands closures to the pedal's thread. run_on queues one and blocks on a future, wake bumps the
 * eventfd that the owner polls, and the owner then calls run_queued. open must succeed before wake
 * is used.
 */
#include "task_queue.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <future>

namespace vesparo::pedalsim {

TaskQueue::~TaskQueue() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

Result<void> TaskQueue::open() {
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) return fail("eventfd failed (os error {})", errno);
  return {};
}

void TaskQueue::run_on(const std::thread& owner, const std::function<void()>& work) {
  // The owner can't wait for itself, and a thread that isn't running would never drain the queue,
  // so the work runs here instead.
  if (std::this_thread::get_id() == owner.get_id() || !owner.joinable()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  {
    std::lock_guard lock(mutex_);
    // Capturing work and done by reference relies on the wait below, which keeps both alive until
    // the task has run.
    tasks_.push_back([&] {
      work();
      done.set_value();
    });
  }
  wake();
  finished.wait();
}

void TaskQueue::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof(one));
}

void TaskQueue::run_queued() {
  std::uint64_t count;
  // The non-blocking read resets the eventfd counter; its value is not needed.
  [[maybe_unused]] auto got = ::read(wake_fd_, &count, sizeof(count));
  std::deque<std::function<void()>> now;
  {
    std::lock_guard lock(mutex_);
    // Tasks run outside the lock, so other threads can keep queuing; those wait for the next wake.
    now.swap(tasks_);
  }
  for (auto& task : now) task();
}

}  // namespace vesparo::pedalsim
