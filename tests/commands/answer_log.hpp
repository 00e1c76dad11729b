#pragma once
// Collects the answers of dispatched calls, from any thread, for tests.

#include "lib/commands/dispatch.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesparo::testing {

struct Answer {
  bool ok = false;
  std::string json_text;
  std::thread::id thread;
  // "ok:<json>" or "err:<json string>", for compact comparisons.
  std::string brief() const { return (ok ? "ok:" : "err:") + json_text; }
};

class AnswerLog {
 public:
  Responder responder() {
    return Responder([this](bool ok, std::string json_text) {
      std::lock_guard lock(mutex_);
      answers_.push_back(Answer{ok, std::move(json_text), std::this_thread::get_id()});
      changed_.notify_all();
    });
  }

  // Waits for at least `count` answers; the guard only stops a broken test.
  bool wait_for(std::size_t count, std::chrono::seconds guard = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, guard, [&] { return answers_.size() >= count; });
  }

  std::vector<Answer> answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

}  // namespace vesparo::testing
