#pragma once
// The one-shot channel on which the I/O thread hands a reply to the request waiting for it,
// or the link's failure when the link ends first.

#include "base/result.hpp"
#include "protocol/report.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vesparo {

namespace detail {
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<Result<HidMessage>> outcome;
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
  bool send(HidMessage message) { return settle(std::move(message)); }
  // Ends the wait at once with the link's text in place of a reply.
  bool fail(std::string text) { return settle(Failure{std::move(text)}); }

 private:
  bool settle(Result<HidMessage> outcome) {
    std::lock_guard lock(slot_->mutex);
    if (slot_->receiver_gone || slot_->outcome) return false;
    slot_->outcome = std::move(outcome);
    slot_->arrived.notify_all();
    return true;
  }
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

  // The reply or the link's failure, or none when the time-out passed or the sender went
  // without either.
  std::optional<Result<HidMessage>> receive_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(slot_->mutex);
    slot_->arrived.wait_for(lock, timeout, [&] { return slot_->outcome || slot_->sender_gone; });
    return std::exchange(slot_->outcome, std::nullopt);
  }

 private:
  std::shared_ptr<detail::ReplySlot> slot_;
};

inline std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

}  // namespace vesparo
