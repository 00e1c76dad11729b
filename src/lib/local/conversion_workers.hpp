#pragma once
// A fixed set of long-lived threads that run the pieces of work of every batch handed to
// them, the batches taking turns. The C library keeps what a thread frees in a store of
// that thread's own for its later use; work that holds large buffers on fresh threads
// for every batch would leave such stores behind by the dozen. `when_idle` runs once
// whenever the last running batch ends, so what the work freed can be given back.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesparo {

class ConversionWorkers {
 public:
  ConversionWorkers(std::size_t threads, std::function<void()> when_idle);
  // Lets the pieces under way finish; batches still waiting are not served.
  ~ConversionWorkers();
  ConversionWorkers(const ConversionWorkers&) = delete;
  ConversionWorkers& operator=(const ConversionWorkers&) = delete;

  // Calls work(i) once for every i below count on the workers and returns when every
  // call has returned. The first exception out of `work` ends the calls not yet started
  // and is thrown here.
  void run(std::size_t count, const std::function<void(std::size_t)>& work);

 private:
  struct Batch {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* work = nullptr;
    std::size_t next = 0;  // the next index to start; count once none is left
    std::size_t started = 0;
    std::size_t finished = 0;
    std::exception_ptr failure;
  };

  void serve();
  void finish_piece(Batch& batch, std::exception_ptr failure);

  std::function<void()> when_idle_;
  std::mutex mutex_;
  std::condition_variable work_waiting_;
  std::condition_variable piece_finished_;
  // Batches with pieces left to start, in turn: each piece taken moves its batch back.
  std::deque<Batch*> turns_;
  std::size_t running_batches_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vesparo
