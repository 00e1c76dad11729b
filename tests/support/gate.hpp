#pragma once

#include <chrono>
#include <future>

namespace vesparo::testing {

// A gate that work waits behind until the test opens it; the time limit only keeps a broken
// test from hanging.
class Gate {
 public:
  void open() { promise_.set_value(); }
  void wait() { opened_.wait_for(std::chrono::seconds(20)); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_ = promise_.get_future().share();
};

}  // namespace vesparo::testing
