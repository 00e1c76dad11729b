#include "shell/run.hpp"

// Returns run's status as the process exit code.
int main(int argc, char** argv) {
  return vesparo::shell::run(argc, argv);
}
