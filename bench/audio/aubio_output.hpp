#pragma once
// What the aubio programs print: one "time pitch" pair a frame, 0 Hz where a frame is unvoiced.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace vesparo::bench {

// The median over the voiced frames, so a few wrong frames at the edges do not decide; 0 when
// no frame was voiced.
inline double median_voiced_pitch(const std::string& aubio_output) {
  std::istringstream lines(aubio_output);
  std::vector<double> pitches;
  double time = 0.0, hz = 0.0;
  while (lines >> time >> hz) {
    if (hz > 0.0) pitches.push_back(hz);
  }
  if (pitches.empty()) return 0.0;
  std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
  return pitches[pitches.size() / 2];
}

}  // namespace vesparo::bench
