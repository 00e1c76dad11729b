#pragma once
// Control commands that change what the pedal's slots hold, so a test can
// give a slot an awkward name or empty it (documented in README.md).

#include "pedal_state.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vesparo::pedalsim {

// Runs `slot-name N HEX` and `slot-erase N`; nullopt for any other command.
std::optional<std::string> run_slot_command(PedalState& state,
                                            const std::vector<std::string>& words);

}  // namespace vesparo::pedalsim
