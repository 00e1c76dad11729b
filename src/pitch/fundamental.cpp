#include "pitch/fundamental.hpp"

#include <algorithm>
#include <array>

namespace vesparo {

namespace {

// Bands from a fundamental to its harmonics 1 to 10 (12 × log2 h, to the nearest semitone).
constexpr std::array<std::size_t, 10> HARMONIC_OFFSETS{0, 12, 19, 24, 28, 31, 34, 36, 38, 40};
// A band is a partial when it holds at least twice each neighbour's total: one steady
// partial leaks about 16 dB into the next semitone, while noise spreads evenly.
constexpr float PEAK_OVER_NEIGHBOURS = 2.0f;
// Partials quieter than 20 dB below the strongest band are left out as too weak to count.
constexpr float PARTIAL_FLOOR = 0.01f;
// A lower fundamental must explain a tenth more partial energy than the band it replaces;
// a sub-octave explains the same partials as the true pitch and so never wins.
constexpr float CLEARLY_MORE = 1.1f;
// ... and most of all the bands' energy: the partials of a played note stand alone, while
// noise passes the window gate in scattered bands that some series always happens to hit.
constexpr float MOST_OF_ALL = 0.7f;
// Bodies and bores radiate weakly below about 200 Hz (a violin's open G, 196 Hz, is the
// highest such note), so only there may a fundamental stand on its octave without its own.
constexpr float WEAK_FUNDAMENTALS_BELOW_HZ = 200.0f;

// Each band's total as a share of the largest where the band is a partial, else 0.
std::array<float, PITCH_BANDS> partial_shares(const PitchDetector& detector, float largest) {
  const auto& totals = detector.totals;
  std::array<float, PITCH_BANDS> shares{};
  for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
    const float below = k > 0 ? totals[k - 1] : 0.0f;
    const float above = k + 1 < PITCH_BANDS ? totals[k + 1] : 0.0f;
    if (totals[k] > PARTIAL_FLOOR * largest && totals[k] >= PEAK_OVER_NEIGHBOURS * below &&
        totals[k] >= PEAK_OVER_NEIGHBOURS * above) {
      shares[k] = totals[k] / largest;
    }
  }
  return shares;
}

float explained_by(std::size_t fundamental, const std::array<float, PITCH_BANDS>& shares) {
  float sum = 0.0f;
  for (const std::size_t offset : HARMONIC_OFFSETS) {
    if (fundamental + offset < PITCH_BANDS) sum += shares[fundamental + offset];
  }
  return sum;
}

}  // namespace

std::size_t fundamental_band_from_totals(const PitchDetector& detector) {
  const std::size_t strongest = pitch_band_from_totals(detector);
  const float largest = *std::max_element(detector.totals.begin(), detector.totals.end());
  if (!(largest > 0.0f)) return strongest;
  const auto shares = partial_shares(detector, largest);
  if (shares[strongest] == 0.0f) return strongest;

  float all = 0.0f;
  for (const float total : detector.totals) all += total / largest;

  std::size_t best = strongest;
  float best_explained = explained_by(strongest, shares);
  for (std::size_t h = 1; h < HARMONIC_OFFSETS.size() && HARMONIC_OFFSETS[h] <= strongest; ++h) {
    const std::size_t candidate = strongest - HARMONIC_OFFSETS[h];
    const float explained = explained_by(candidate, shares);
    // Its own band must hold a partial, or in the low register the octave above: scattered
    // noise bands fit high harmonics of some low band far more often than its first two,
    // and higher up an empty own band means the note is the octave, with a fifth stop above
    // it as organs have, rather than a fundamental the instrument could not radiate.
    const bool anchored =
        shares[candidate] > 0.0f || (pitch_band_frequency(candidate) < WEAK_FUNDAMENTALS_BELOW_HZ &&
                                     shares[candidate + HARMONIC_OFFSETS[1]] > 0.0f);
    if (anchored && explained > best_explained * CLEARLY_MORE && explained >= MOST_OF_ALL * all) {
      best = candidate;
      best_explained = explained;
    }
  }
  return best;
}

float fundamental_from_totals(const PitchDetector& detector) {
  return pitch_band_frequency(fundamental_band_from_totals(detector));
}

}  // namespace vesparo
