#pragma once
// Start-up: assembles the shell, builds the context on its own thread, runs the window.

namespace vesparo::shell {

// Returns the process's exit status after a normal end; every fatal failure ends
// the process with status 101 after saying why on standard error.
int run(int argc, char** argv);

inline constexpr int fatal_exit_status = 101;
inline constexpr char context_failed_text[] =
    "the generated application context failed during its creation";

}  // namespace vesparo::shell
