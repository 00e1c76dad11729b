#include "shell/page_channel.hpp"

#include "shell/bridge.hpp"
#include "shell/reply.hpp"

#include <QMetaObject>

namespace vesparo::shell {

void PageChannel::attach(Bridge* bridge) {
  std::lock_guard lock(mutex_);
  bridge_ = bridge;
}

void PageChannel::detach() {
  std::lock_guard lock(mutex_);
  bridge_ = nullptr;
}

// Posting under the lock keeps the bridge alive for the post; once posted, Qt
// discards the queued call if the bridge is deleted before it runs.
void PageChannel::post_reply(double call_id, bool ok, std::string json) {
  std::lock_guard lock(mutex_);
  if (bridge_ == nullptr) return;
  Bridge* bridge = bridge_;
  QMetaObject::invokeMethod(
      bridge,
      [bridge, call_id, ok, json = std::move(json)] {
        Q_EMIT bridge->reply(call_id, ok, QString::fromStdString(json));
      },
      Qt::QueuedConnection);
}

void PageChannel::post_event(std::string name, std::string json) {
  std::lock_guard lock(mutex_);
  if (bridge_ == nullptr) return;
  Bridge* bridge = bridge_;
  QMetaObject::invokeMethod(
      bridge,
      [bridge, name = std::move(name), json = std::move(json)] {
        Q_EMIT bridge->pageEvent(QString::fromStdString(name), QString::fromStdString(json));
      },
      Qt::QueuedConnection);
}

void PageEvents::emit(std::string_view name, nlohmann::ordered_json payload) {
  channel_->post_event(std::string(name), compact_json_text(payload));
}

}  // namespace vesparo::shell
