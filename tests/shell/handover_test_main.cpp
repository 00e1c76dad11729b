// The program as built for the end-to-end tests of a second start: the normal program,
// with the wait for a running program that holds the data folder bounded by
// $VESPARO_TEST_HANDOVER_BOUND_MS instead of a minute.
#include "shell/run.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* bound = std::getenv("VESPARO_TEST_HANDOVER_BOUND_MS");
  if (bound == nullptr || *bound == '\0') return vesparo::shell::run(argc, argv);
  return vesparo::shell::run(argc, argv, std::chrono::milliseconds(std::stoll(bound)));
}
