/*
 * Implements the queue shared by a sender and a receiver: reports and an atomic count under one
 * mutex, with the wake signal raised while the count is above zero.
 */
#include "lib/link/report_channel.hpp"

namespace vesparo {
namespace detail {

ReportQueue::ReportQueue() = default;
ReportQueue::~ReportQueue() = default;

}  // namespace detail

bool ReportSender::send(const OutgoingReport& report) {
  if (!queue_) return false;
  std::lock_guard lock(queue_->mutex);
  if (queue_->receiver_gone) return false;
  queue_->reports.push_back(report);
  // Only the send that takes the count from 0 to 1 raises the wake.
  if (queue_->queued.fetch_add(1, std::memory_order_release) == 0) queue_->wake.raise();
  return true;
}

ReportReceiver::~ReportReceiver() {
  if (!queue_) return;
  std::lock_guard lock(queue_->mutex);
  // Set under the mutex, so a concurrent send either finishes before it or sees it; reports still
  // queued are dropped.
  queue_->receiver_gone = true;
  queue_->reports.clear();
  queue_->queued.store(0, std::memory_order_release);
}

std::optional<OutgoingReport> ReportReceiver::try_receive() {
  std::lock_guard lock(queue_->mutex);
  if (queue_->reports.empty()) return std::nullopt;
  OutgoingReport report = queue_->reports.front();
  queue_->reports.pop_front();
  // Taking the last report lowers the wake again.
  if (queue_->queued.fetch_sub(1, std::memory_order_acq_rel) == 1) queue_->wake.lower();
  return report;
}

std::pair<ReportSender, ReportReceiver> make_report_channel() {
  auto queue = std::make_shared<detail::ReportQueue>();
  return {ReportSender(queue), ReportReceiver(queue)};
}

}  // namespace vesparo
