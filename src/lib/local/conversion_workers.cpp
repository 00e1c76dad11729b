/*
 * Runs batches of costed pieces on a pool of at most most_threads_ workers, with in_use_ summing
 * the costs of running pieces against a byte budget. run queues a batch in turns_, starts threads
 * as needed and blocks until the batch ends or the pool stops. Each idle worker takes a piece
 * through take_turn under the shared mutex. The first exception a piece throws ends its batch and
 * is rethrown from run.
 */
#include "lib/local/conversion_workers.hpp"

#include <algorithm>
#include <system_error>

namespace vesparo {

ConversionWorkers::ConversionWorkers(std::size_t threads, std::uint64_t budget_bytes,
                                     std::function<void()> when_idle,
                                     std::size_t passes_before_waiting, ThreadStarter start_thread)
    : most_threads_(std::max<std::size_t>(threads, 1)),
      budget_(budget_bytes),
      passes_before_waiting_(passes_before_waiting),
      when_idle_(std::move(when_idle)),
      start_thread_(std::move(start_thread)) {}

ConversionWorkers::~ConversionWorkers() {
  stop();
  // Threads are joined only after stop has woken them, so workers waiting for work return.
  for (auto& thread : threads_) thread.join();
}

std::thread ConversionWorkers::start_std_thread(std::function<void()> serve) {
  return std::thread(std::move(serve));
}

void ConversionWorkers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Clearing turns_ keeps any queued piece from starting; pieces already running finish on their
    // own.
    turns_.clear();
  }
  work_waiting_.notify_all();
  piece_finished_.notify_all();
}

Result<void> ConversionWorkers::run(std::vector<ConversionPiece> pieces) {
  if (pieces.empty()) return {};
  auto batch = std::make_shared<Batch>();
  batch->pieces = std::move(pieces);
  std::unique_lock lock(mutex_);
  if (stopping_) return fail("{}", STOPPED_TEXT);
  // Threads are started only while idle ones are fewer than the pieces; a failure here comes
  // before the batch is counted or queued.
  if (auto started = start_threads_for(batch->pieces.size()); !started) return started;
  ++running_batches_;
  turns_.push_back(batch);
  work_waiting_.notify_all();
  piece_finished_.wait(lock, [&] { return stopping_ || batch->ended(); });
  // Stopped: the pieces under way own what they touch and are left to themselves.
  const bool stopped = !batch->ended();
  const bool last = --running_batches_ == 0;
  lock.unlock();
  if (stopped) return fail("{}", STOPPED_TEXT);
  // The idle callback runs outside the lock, and only when this was the last batch running.
  if (last && when_idle_) when_idle_();
  if (batch->failure) std::rethrow_exception(batch->failure);
  return {};
}

Result<void> ConversionWorkers::start_threads_for(std::size_t pieces) {
  std::size_t idle = idle_threads_;
  while (threads_.size() < most_threads_ && idle < pieces) {
    try {
      threads_.push_back(start_thread_([this] { serve(); }));
    } catch (const std::system_error& error) {
      // Fewer workers only make the work slower; none leaves it undone.
      if (threads_.empty()) return fail("could not start a conversion worker: {}", error.what());
      break;
    }
    ++idle;
  }
  return {};
}

ConversionWorkers::Turn ConversionWorkers::take_turn() {
  std::vector<NextPiece> next;
  next.reserve(turns_.size());
  for (const auto& batch : turns_) {
    next.push_back({batch->pieces[batch->next].cost, batch->passed});
  }
  const auto chosen = choose_turn(next, in_use_, budget_, passes_before_waiting_);
  if (!chosen) return {};
  // Batches ahead of the chosen one count one more pass, the chosen one's count restarts at 0, and
  // if it has pieces left it goes to the back of turns_.
  for (std::size_t i = 0; i < *chosen; ++i) ++turns_[i]->passed;
  Turn turn{turns_[*chosen], 0};
  turns_.erase(turns_.begin() + static_cast<std::ptrdiff_t>(*chosen));
  Batch& batch = *turn.batch;
  turn.piece = batch.next++;
  batch.passed = 0;
  ++batch.running;
  in_use_ += batch.pieces[turn.piece].cost;
  if (batch.next < batch.pieces.size()) turns_.push_back(turn.batch);
  return turn;
}

void ConversionWorkers::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Turn turn;
    ++idle_threads_;
    work_waiting_.wait(lock, [&] { return stopping_ || (turn = take_turn()).batch != nullptr; });
    --idle_threads_;
    if (!turn.batch) return;
    ConversionPiece& piece = turn.batch->pieces[turn.piece];
    const std::uint64_t cost = piece.cost;
    // The work is moved out so that whatever it holds is released before the lock is taken back.
    std::function<void()> work = std::move(piece.work);
    lock.unlock();
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    work = nullptr;
    lock.lock();
    in_use_ -= cost;
    Batch& batch = *turn.batch;
    --batch.running;
    if (failure && !batch.failure) {
      batch.failure = failure;
      // The first failure keeps the batch's unstarted pieces from running and takes it out of
      // turns_; later failures are dropped.
      batch.next = batch.pieces.size();
      std::erase(turns_, turn.batch);
    }
    // What was drawn may let a waiting piece start.
    work_waiting_.notify_all();
    piece_finished_.notify_all();
  }
}

}  // namespace vesparo
