/*
 * A single worker thread takes short-command invocations from a queue in arrival order and runs
 * each through dispatch_from. Long commands skip the queue and go straight to the task pool. The
 * mutex guards both the queue and the closing flag, and the condition variable wakes the worker
 * whenever either changes. Calls are rejected only after the lock is released.
 */
#include "lib/commands/command_thread.hpp"

#include <optional>
#include <utility>

namespace vesparo {

CommandThread::CommandThread(const CommandContext& context, const CommandTable& table)
    : table_(table), context_(context), thread_([this] { serve(); }) {}

CommandThread::~CommandThread() {
  std::deque<Invocation> left;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    // Swapping the queue out under the lock leaves serve nothing to run and lets the calls be
    // rejected after the lock is released.
    left.swap(queue_);
  }
  wake_.notify_all();
  for (auto& invocation : left) invocation.responder.reject(PROGRAM_CLOSING_TEXT);
  thread_.join();
}

bool CommandThread::dispatch(Invocation invocation) {
  const CommandRow* row = table_.find(invocation.name);
  if (row == nullptr) return false;
  if (row->runs != Runs::on_caller) return dispatch_from(table_, std::move(invocation), context_);
  std::deque<Invocation> dropped;
  {
    std::unique_lock lock(mutex_);
    if (!closing_) {
      // Example: with the queue [A (uses the link), B (does not)], an ending call X leaves [X, B],
      // and A is rejected with DISCONNECTED_TEXT.
      if (row->ends_link) {
        std::deque<Invocation> kept;
        for (auto& queued : queue_) {
          const CommandRow* queued_row = table_.find(queued.name);
          (queued_row != nullptr && queued_row->uses_link ? dropped : kept)
              .push_back(std::move(queued));
        }
        queue_.swap(kept);
        queue_.push_front(std::move(invocation));
      } else {
        queue_.push_back(std::move(invocation));
      }
      lock.unlock();
      wake_.notify_one();
      for (auto& call : dropped) call.responder.reject(DISCONNECTED_TEXT);
      return true;
    }
  }
  invocation.responder.reject(PROGRAM_CLOSING_TEXT);
  return true;
}

void CommandThread::serve() {
  for (;;) {
    std::optional<Invocation> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      next.emplace(std::move(queue_.front()));
      queue_.pop_front();
    }
    // Answers every call itself, a body that throws included.
    dispatch_from(table_, std::move(*next), context_);
  }
}

}  // namespace vesparo
