// pedalsim --dir DIR [--pace] [--storage]: a simulated pedal on DIR until
// SIGINT or SIGTERM.

#include "simulator.hpp"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  std::string_view dir;
  vesparo::pedalsim::SimulatorOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--pace") {
      options.pace_full_speed = true;
    } else if (arg == "--storage") {
      options.start_in_storage_mode = true;
    } else {
      dir = {};
      break;
    }
  }
  if (dir.empty()) {
    fmt::print(stderr, "usage: pedalsim --dir DIR [--pace] [--storage]\n");
    return 2;
  }

  // Block the stop signals before any thread starts, so only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto simulator = vesparo::pedalsim::Simulator::start(std::string(dir), std::move(options));
  if (!simulator) {
    fmt::print(stderr, "pedalsim: {}\n", simulator.error());
    return 1;
  }
  fmt::print("pedalsim ready on {}\n", (*simulator)->dir().string());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop_signals, &signal);
  return 0;
}
