/*
 * Times out a reply with two single-shot timers that are children of the reply. stall restarts on
 * each readyRead, deadline runs once from the call, and both stop when the reply finishes.
 * duration_text words the limits for the messages.
 */
#include "shell/updater/transfer_time.hpp"

#include <QNetworkReply>
#include <QTimer>

#include <fmt/format.h>

namespace vesparo::shell {

std::string duration_text(std::chrono::milliseconds duration) {
  using namespace std::chrono_literals;
  // Whole minutes from two upward are named in minutes: 1'200'000 ms gives "20 minutes". 90'000 ms
  // gives "90 seconds", and 60'000 ms gives "60 seconds".
  if (duration >= 2min && duration % 1min == 0ms) {
    return fmt::format("{} minutes", duration / 1min);
  }
  return fmt::format("{:g} seconds", static_cast<double>(duration.count()) / 1000);
}

void limit_transfer_time(QNetworkReply& reply, TransferTime limits,
                         std::function<void(std::string what)> give_up) {
  // Children of the reply, so they go with it.
  auto* stall = new QTimer(&reply);
  auto* deadline = new QTimer(&reply);
  for (auto [timer, after] :
       {std::pair{stall, limits.stall}, std::pair{deadline, limits.deadline}}) {
    timer->setSingleShot(true);
    timer->setInterval(after);
    timer->start();
  }
  QObject::connect(stall, &QTimer::timeout, &reply, [give_up, after = limits.stall] {
    give_up(fmt::format("nothing arrived for {}", duration_text(after)));
  });
  QObject::connect(deadline, &QTimer::timeout, &reply, [give_up, after = limits.deadline] {
    give_up(fmt::format("not complete after {}", duration_text(after)));
  });
  // qOverload picks the argument-less start(), which restarts stall with its full interval.
  QObject::connect(&reply, &QNetworkReply::readyRead, stall, qOverload<>(&QTimer::start));
  QObject::connect(&reply, &QNetworkReply::finished, &reply, [stall, deadline] {
    stall->stop();
    deadline->stop();
  });
}

}  // namespace vesparo::shell
