#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace vesparo {

// Where named events for the page go: the window, the headless host, or a test
// recorder. Emitting never waits on the window thread, so the I/O thread and the
// storage tasks can emit while a short command holds that thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, nlohmann::ordered_json payload) = 0;
};

}  // namespace vesparo
