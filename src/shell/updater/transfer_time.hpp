#pragma once
// The two time limits of an updater transfer: one on a silence, since a server that
// stops sending never ends the transfer by itself, and one on the whole, since a server
// that sends a byte now and then never lets the first one act.

#include <chrono>
#include <functional>
#include <string>

class QNetworkReply;

namespace vesparo::shell {

struct TransferTime {
  std::chrono::milliseconds stall;     // without a byte arriving
  std::chrono::milliseconds deadline;  // for the whole transfer
};

// "30 seconds", "20 minutes": a limit as the updater's texts name it.
std::string duration_text(std::chrono::milliseconds duration);

// Calls `give_up` with what went wrong ("nothing arrived for 30 seconds", "not complete
// after 20 minutes") when `reply` overruns a limit, counted from now; nothing once it
// has finished. The caller aborts the reply.
void limit_transfer_time(QNetworkReply& reply, TransferTime limits,
                         std::function<void(std::string what)> give_up);

}  // namespace vesparo::shell
