#pragma once
// Control commands that answer what the pedal holds, so a test reads what
// reached the pedal from the pedal itself (documented in README.md).

#include "pedal_state.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vesparo::pedalsim {

// Answers `edit-buffer`, `slot N`, `banks` and `param ID`; nullopt for any
// other command, which the caller then handles.
std::optional<std::string> run_memory_command(const PedalState& state,
                                              const std::vector<std::string>& words);

}  // namespace vesparo::pedalsim
