#pragma once
// The unbounded channel of outgoing reports: many requesters send, the I/O thread receives.
// Sending fails once the receiving end is gone, which is how requesters learn that the I/O
// thread has ended.

#include "lib/link/read_wake.hpp"
#include "platform/wake_signal.hpp"
#include "protocol/report.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vesparo {

// One device write: report id 0, then one 64-byte report.
using OutgoingReport = std::array<std::uint8_t, REPORT_LEN + 1>;

namespace detail {
struct ReportQueue {
  ReportQueue();
  ~ReportQueue();
  ReportQueue(const ReportQueue&) = delete;
  ReportQueue& operator=(const ReportQueue&) = delete;

  std::mutex mutex;
  std::deque<OutgoingReport> reports;
  bool receiver_gone = false;
  std::atomic<std::size_t> queued{0};
  platform::WakeSignal wake;  // raised while reports are queued
};
}  // namespace detail

class ReportSender {
 public:
  ReportSender() = default;
  explicit ReportSender(std::shared_ptr<detail::ReportQueue> queue) : queue_(std::move(queue)) {}

  // False when the receiving end is gone.
  bool send(const OutgoingReport& report);

 private:
  std::shared_ptr<detail::ReportQueue> queue_;
};

class ReportReceiver final : public ReadWake {
 public:
  explicit ReportReceiver(std::shared_ptr<detail::ReportQueue> queue) : queue_(std::move(queue)) {}
  ReportReceiver(ReportReceiver&&) noexcept = default;
  ReportReceiver& operator=(ReportReceiver&&) = delete;
  ~ReportReceiver() override;

  // The oldest queued report, without waiting.
  std::optional<OutgoingReport> try_receive();

  int descriptor() const override { return queue_->wake.descriptor(); }
  bool raised() const override { return queue_->queued.load(std::memory_order_acquire) > 0; }

 private:
  std::shared_ptr<detail::ReportQueue> queue_;
};

std::pair<ReportSender, ReportReceiver> make_report_channel();

}  // namespace vesparo
