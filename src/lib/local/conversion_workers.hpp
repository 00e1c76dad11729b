#pragma once
// A few long-lived threads that run the pieces of every batch handed to them, the batches
// taking turns, each piece only once its share of one memory budget can be drawn: a
// piece waiting for memory holds no thread, so the pieces of a small batch pass those of
// a large one (a bounded number of times, see piece_turns.hpp). Threads are started as
// the work needs them, up to the count, and then wait for work for as long as the
// workers live. `when_idle` runs once whenever the last running batch ends.

#include "base/result.hpp"
#include "lib/local/piece_turns.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesparo {

// What work stopped by the program's end answers.
inline constexpr const char* STOPPED_TEXT = "stopped: the program is ending";

struct ConversionPiece {
  std::uint64_t cost = 0;  // bytes drawn from the budget while it runs
  // Owns, or shares the ownership of, all it touches: once the workers are stopped, the
  // batch it belongs to is no longer waited for.
  std::function<void()> work;
};

class ConversionWorkers {
 public:
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;

  ConversionWorkers(std::size_t threads, std::uint64_t budget_bytes,
                    std::function<void()> when_idle,
                    std::size_t passes_before_waiting = PASSES_BEFORE_WAITING,
                    ThreadStarter start_thread = start_std_thread);
  // Stops, then waits for the pieces under way.
  ~ConversionWorkers();
  ConversionWorkers(const ConversionWorkers&) = delete;
  ConversionWorkers& operator=(const ConversionWorkers&) = delete;

  // Runs every piece once on the workers and returns when every one has returned. The
  // first exception out of a piece ends the pieces not yet started and is thrown here.
  // Fails without waiting for the pieces under way once the workers are stopped, and
  // when no worker thread can be started.
  Result<void> run(std::vector<ConversionPiece> pieces);

  // For the program's end: no piece starts any more, and every batch returns at once.
  void stop();

  static std::thread start_std_thread(std::function<void()> serve);

 private:
  struct Batch {
    std::vector<ConversionPiece> pieces;
    std::size_t next = 0;    // the next piece to start
    std::size_t passed = 0;  // how often the next piece was passed over
    std::size_t running = 0;
    std::exception_ptr failure;
    bool ended() const { return next == pieces.size() && running == 0; }
  };

  struct Turn {
    std::shared_ptr<Batch> batch;
    std::size_t piece = 0;
  };

  Result<void> start_threads_for(std::size_t pieces);
  void serve();
  Turn take_turn();

  const std::size_t most_threads_;
  const std::uint64_t budget_;
  const std::size_t passes_before_waiting_;
  const std::function<void()> when_idle_;
  const ThreadStarter start_thread_;
  std::mutex mutex_;
  std::condition_variable work_waiting_;
  std::condition_variable piece_finished_;
  // Batches with pieces left to start, in turn: each piece taken moves its batch back.
  std::deque<std::shared_ptr<Batch>> turns_;
  std::uint64_t in_use_ = 0;
  std::size_t running_batches_ = 0;
  std::size_t idle_threads_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vesparo
