#include "lib/link/report_channel.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

namespace vesparo {
namespace detail {

// Without an eventfd reads simply run out their short time-out; nothing else depends on it.
ReportQueue::ReportQueue() : wake_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ReportQueue::~ReportQueue() {
  if (wake_fd >= 0) ::close(wake_fd);
}

}  // namespace detail

bool ReportSender::send(const OutgoingReport& report) {
  if (!queue_) return false;
  std::lock_guard lock(queue_->mutex);
  if (queue_->receiver_gone) return false;
  queue_->reports.push_back(report);
  if (queue_->queued.fetch_add(1, std::memory_order_release) == 0 && queue_->wake_fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(queue_->wake_fd, &one, sizeof one);
  }
  return true;
}

ReportReceiver::~ReportReceiver() {
  if (!queue_) return;
  std::lock_guard lock(queue_->mutex);
  queue_->receiver_gone = true;
  queue_->reports.clear();
  queue_->queued.store(0, std::memory_order_release);
}

std::optional<OutgoingReport> ReportReceiver::try_receive() {
  std::lock_guard lock(queue_->mutex);
  if (queue_->reports.empty()) return std::nullopt;
  OutgoingReport report = queue_->reports.front();
  queue_->reports.pop_front();
  if (queue_->queued.fetch_sub(1, std::memory_order_acq_rel) == 1 && queue_->wake_fd >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto taken = ::read(queue_->wake_fd, &count, sizeof count);
  }
  return report;
}

std::pair<ReportSender, ReportReceiver> make_report_channel() {
  auto queue = std::make_shared<detail::ReportQueue>();
  return {ReportSender(queue), ReportReceiver(queue)};
}

}  // namespace vesparo
