#pragma once
// What each folder of the pedal's drive takes: the files its loader picks up, and the
// check a file must pass to be placed there, by a write or by the clean-up that
// finishes an interrupted one.

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <string_view>

namespace vesparo {

struct PlacementRule {
  // "wav" or "bin": the extension of the files the pedal loads from the folder.
  std::string_view extension;
  // Why the file at the path may not be placed; it is never followed through a link.
  std::function<Result<void>(const std::filesystem::path&)> check;
};

// A slot folder of the kind "sample" or "table": a WAV file laid out as the pedal reads
// it, at one of its rates, that the slot takes.
PlacementRule slot_placement_rule(std::string_view kind);

// The Firmware folder: an image whose header and length the pedal takes.
PlacementRule firmware_placement_rule();

}  // namespace vesparo
