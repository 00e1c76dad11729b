#pragma once
// Sinks for the events that command bodies send to the page.

#include "lib/app/event_sink.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesparo::testing {

using Json = nlohmann::ordered_json;

class DiscardingSink : public EventSink {
 public:
  void emit(std::string_view, nlohmann::ordered_json) override {}
};

// Events as they were sent, from any thread.
class EventLog : public EventSink {
 public:
  void emit(std::string_view name, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), std::move(payload));
  }

  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The events so far, leaving the log empty.
  std::vector<std::pair<std::string, Json>> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace vesparo::testing
