#pragma once
// The one-shot channel on which the I/O thread hands a reply to the request waiting for it.

#include "protocol/report.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vesparo {

namespace detail {
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<HidMessage> message;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      close();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ~ReplySender() { close(); }

  // False when the requester no longer waits; the message is then dropped.
  bool send(HidMessage message) {
    std::lock_guard lock(slot_->mutex);
    if (slot_->receiver_gone || slot_->message) return false;
    slot_->message = std::move(message);
    slot_->arrived.notify_all();
    return true;
  }

 private:
  void close() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->sender_gone = true;
    slot_->arrived.notify_all();
  }
  std::shared_ptr<detail::ReplySlot> slot_;
};

class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) = delete;
  ~ReplyReceiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_gone = true;
  }

  // The reply, or none when the time-out passed or the sender went without sending.
  std::optional<HidMessage> receive_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(slot_->mutex);
    slot_->arrived.wait_for(lock, timeout, [&] { return slot_->message || slot_->sender_gone; });
    return std::exchange(slot_->message, std::nullopt);
  }

 private:
  std::shared_ptr<detail::ReplySlot> slot_;
};

inline std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

}  // namespace vesparo
