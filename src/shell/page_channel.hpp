#pragma once
// The one way other threads reach the page: answers and events are queued onto
// the window thread's event loop; the sender never waits for it.

#include "lib/app/event_sink.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace vesparo::shell {

class Bridge;

class PageChannel {
 public:
  // Called on the window thread.
  void attach(Bridge* bridge);
  void detach();

  // Callable from any thread. Dropped once the bridge is gone.
  void post_reply(double call_id, bool ok, std::string json);
  void post_event(std::string name, std::string json);

 private:
  std::mutex mutex_;
  Bridge* bridge_ = nullptr;
};

// EventSink for the back end: every event goes to the page through the channel.
class PageEvents final : public EventSink {
 public:
  explicit PageEvents(std::shared_ptr<PageChannel> channel) : channel_(std::move(channel)) {}
  void emit(std::string_view name, nlohmann::ordered_json payload) override;

 private:
  std::shared_ptr<PageChannel> channel_;
};

}  // namespace vesparo::shell
