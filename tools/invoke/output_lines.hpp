#pragma once
// Standard output of the headless host: whole lines, one writer at a time, each
// flushed at once so a driving process sees answers and events as they happen.

#include "lib/app/event_sink.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace vesparo::invoke {

class OutputLines {
 public:
  explicit OutputLines(std::FILE* out) : out_(out) {}
  void write(const std::string& line);

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

// Each event becomes {"event":NAME,"payload":VALUE}.
class EventLines : public EventSink {
 public:
  explicit EventLines(OutputLines& out) : out_(out) {}
  void emit(std::string_view name, nlohmann::ordered_json payload) override;

 private:
  OutputLines& out_;
};

}  // namespace vesparo::invoke
