#include "shell/quit_on_signals.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace vesparo::shell {

namespace {

constexpr std::array HANDLED_SIGNALS{SIGTERM, SIGINT, SIGHUP};

// Written to by the handler, read on the event loop's thread. Never closed: a signal
// may still arrive while the process ends, and its byte must land somewhere harmless.
int signal_pipe[2] = {-1, -1};

// Only async-signal-safe calls here; a full pipe already holds a pending quit.
extern "C" void on_signal(int number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

bool open_signal_pipe() {
  if (signal_pipe[0] >= 0) return true;
  return ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
  if (!open_signal_pipe()) return;
  notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::on_readable);

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : HANDLED_SIGNALS) sigaction(number, &action, nullptr);
}

void QuitOnSignals::on_readable() {
  std::array<unsigned char, 64> bytes{};
  while (::read(signal_pipe[0], bytes.data(), bytes.size()) > 0) {
  }
  // Not quit(): that closes the windows first, and the page's question before a close
  // would hold the end for a person who may not be there (logout, shutdown).
  QCoreApplication::exit(0);
}

}  // namespace vesparo::shell
