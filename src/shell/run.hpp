#pragma once
// Start-up: assembles the shell, builds the context on its own thread, runs the window.

#include "shell/updater/updater_facility.hpp"
#include "shell/window_handover.hpp"

#include <chrono>
#include <memory>

namespace vesparo::shell {

// Returns the process's exit status after a normal end; every fatal failure ends
// the process with status 101 after saying why on standard error.
int run(int argc, char** argv);

// The same with what a test build sets up otherwise: the updater, or how long a second
// start waits for the running program.
int run(int argc, char** argv, UpdaterSetup updater,
        std::chrono::milliseconds handover_bound = HANDOVER_BOUND);
int run(int argc, char** argv, std::chrono::milliseconds handover_bound);

inline constexpr int FATAL_EXIT_STATUS = 101;
inline constexpr char CONTEXT_FAILED_TEXT[] =
    "the generated application context failed during its creation";

}  // namespace vesparo::shell
