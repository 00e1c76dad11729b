#include "lib/local/conversion_workers.hpp"

#include <algorithm>

namespace vesparo {

ConversionWorkers::ConversionWorkers(std::size_t threads, std::function<void()> when_idle)
    : when_idle_(std::move(when_idle)) {
  threads = std::max<std::size_t>(threads, 1);
  threads_.reserve(threads);
  for (std::size_t n = 0; n < threads; ++n) threads_.emplace_back([this] { serve(); });
}

ConversionWorkers::~ConversionWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_waiting_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ConversionWorkers::run(std::size_t count, const std::function<void(std::size_t)>& work) {
  Batch batch;
  batch.count = count;
  batch.work = &work;
  std::unique_lock lock(mutex_);
  ++running_batches_;
  if (count > 0) {
    turns_.push_back(&batch);
    work_waiting_.notify_all();
  }
  piece_finished_.wait(
      lock, [&] { return batch.next == batch.count && batch.finished == batch.started; });
  const bool last = --running_batches_ == 0;
  lock.unlock();
  if (last && when_idle_) when_idle_();
  if (batch.failure) std::rethrow_exception(batch.failure);
}

void ConversionWorkers::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_waiting_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
    if (stopping_) return;
    Batch& batch = *turns_.front();
    turns_.pop_front();
    const std::size_t index = batch.next++;
    ++batch.started;
    if (batch.next < batch.count) turns_.push_back(&batch);
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*batch.work)(index);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    finish_piece(batch, failure);
  }
}

void ConversionWorkers::finish_piece(Batch& batch, std::exception_ptr failure) {
  if (failure && !batch.failure) {
    batch.failure = failure;
    batch.next = batch.count;
    std::erase(turns_, &batch);
  }
  ++batch.finished;
  piece_finished_.notify_all();
}

}  // namespace vesparo
