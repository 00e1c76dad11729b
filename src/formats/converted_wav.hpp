#pragma once
// What the sample and table converters hand back for one file.

#include <cstdint>
#include <string>
#include <vector>

namespace vesparo {

struct ConvertedWav {
  // The complete WAV file that goes into a slot.
  std::vector<std::uint8_t> wav;
  // For the user: what was done to the file, or that it was taken as it is.
  std::string note;
  bool has_f0 = false;
  // Pitch in hertz, meaningful only with has_f0.
  float f0 = 0;
  // False when wav is the input file unchanged.
  bool converted = false;
};

}  // namespace vesparo
