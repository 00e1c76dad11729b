#pragma once
// Whether a WAV file on the pedal's drive suits its slot, judged from its header and the
// length of its data chunk.

#include <string>
#include <string_view>

#include "formats/wav_file.hpp"

namespace vesparo {

struct SlotFileStatus {
  // True when the slot can take the file; detail then describes it, else says why not.
  bool valid = false;
  std::string detail;
};

// The status of a file in a slot of the kind "sample" or "table".
SlotFileStatus wav_slot_status(std::string_view kind, const WavHeader& header);

}  // namespace vesparo
