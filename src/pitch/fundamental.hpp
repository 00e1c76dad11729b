#pragma once
// The fundamental behind the detector's strongest band. On low notes of real instruments
// the strongest band is often the second, third or fourth harmonic; the band totals still
// show the other harmonics, and the lowest band whose harmonic series explains them
// clearly better is the pitch a player hears.

#include <cstddef>

#include "pitch/pitch_detection.hpp"

namespace vesparo {

// The band of the fundamental: pitch_band_from_totals, or a band below it of which that
// band is a harmonic (2nd to 10th) when its series holds clearly more of the partials'
// energy. Where the strongest band is no distinct partial (noise, silence), and where no
// lower series explains more, it is pitch_band_from_totals unchanged.
std::size_t fundamental_band_from_totals(const PitchDetector& detector);

// fundamental_band_from_totals as a frequency in hertz: always one of the band frequencies.
float fundamental_from_totals(const PitchDetector& detector);

}  // namespace vesparo
