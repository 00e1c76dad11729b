#include "end_on_signals.hpp"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace vesparo::invoke {

void end_on_signals(std::function<void()> end) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // Inherited by every thread started later, so only the waiting one takes them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals, end = std::move(end)] {
    int number = 0;
    while (sigwait(&signals, &number) != 0) {
    }
    end();
  }).detach();
}

}  // namespace vesparo::invoke
