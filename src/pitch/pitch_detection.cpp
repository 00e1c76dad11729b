/*
 * Runs a bank of complex one-pole resonators over 16-bit samples, one per band, in blocks of
 * PITCH_WINDOW samples, and adds a band's window energy to its total only when it passes a gate.
 * build_bank fills the detector's poles and gains. detect_pitch copies these into the aligned
 * Bank, runs the per-sample loop there, then writes states, the unfinished window's energy, the
 * totals and the window counter back. pitch_band_from_totals reads only the totals.
 */
#include "pitch/pitch_detection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesparo {

namespace {

constexpr float BANDWIDTH_FACTOR = 0.028879128f;
constexpr float WINDOW_GATE = 0.001f;
// Padded band count so the per-sample loop runs over whole vectors.
constexpr std::size_t LANES = 56;

// The bank's numbers in separate arrays, so the per-sample step updates all bands as
// vectors; each band's arithmetic keeps its own order in single precision.
struct Bank {
  // Lanes from PITCH_BANDS up to LANES keep zero pole and gain, so their state and energy stay
  // zero, and they are never copied out.
  alignas(64) float pole_re[LANES]{};
  alignas(64) float pole_im[LANES]{};
  alignas(64) float gain[LANES]{};
  alignas(64) float state_re[LANES]{};
  alignas(64) float state_im[LANES]{};
  alignas(64) float energy[LANES]{};
  alignas(64) float total[LANES]{};
};

void build_bank(PitchDetector& detector, float sample_rate) {
  constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
  constexpr float sqrt2 = std::numbers::sqrt2_v<float>;
  for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
    const float f = pitch_band_frequency(k);
    const float theta = two_pi * f / sample_rate;
    // The radius falls as f rises, so a band's width grows in proportion to its frequency; it is
    // computed in double, then rounded to float.
    const float radius = static_cast<float>(
        std::exp(static_cast<double>(-2.0f * BANDWIDTH_FACTOR * f / sample_rate)));
    const float cos_theta = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float sin_theta = static_cast<float>(std::sin(static_cast<double>(theta)));
    detector.poles[k] = {radius * cos_theta, radius * sin_theta};
    detector.gains[k] = (1.0f - radius * radius) / (radius * sqrt2);
  }
}

}  // namespace

float pitch_band_frequency(std::size_t band) {
  // Band 30 is 440 Hz, band 0 is 440 × 2^(−2.5) ≈ 77.78 Hz and band 50 is 440 × 2^(20/12) ≈
  // 1396.91 Hz, each a semitone above the one before.
  return static_cast<float>(440.0 * std::pow(2.0, (static_cast<double>(band) - 30.0) / 12.0));
}

PitchDetector detect_pitch(std::span<const std::int16_t> samples, float sample_rate,
                           std::size_t end_count) {
  PitchDetector detector;
  build_bank(detector, sample_rate);
  const std::size_t end = std::min(end_count, samples.size());
  // Too few samples for one whole block: the detector keeps its poles and gains but zero totals,
  // so has_band_energy answers false.
  if (end <= PITCH_WINDOW) return detector;

  Bank bank;
  for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
    bank.pole_re[k] = detector.poles[k].re;
    bank.pole_im[k] = detector.poles[k].im;
    bank.gain[k] = detector.gains[k];
  }
  std::uint64_t window_samples = 0;
  // Only blocks that end strictly before end run: with end 2000 the blocks at 0 and 960 run (1920
  // < 2000), and samples from 1920 on are left out.
  for (std::size_t start = 0; start + PITCH_WINDOW < end; start += PITCH_WINDOW) {
    for (std::size_t n = start; n < start + PITCH_WINDOW; ++n) {
      const float x = static_cast<float>(samples[n]) / 32768.0f;
      for (std::size_t k = 0; k < LANES; ++k) {
        const float re = bank.pole_re[k] * bank.state_re[k] - bank.pole_im[k] * bank.state_im[k] +
                         bank.gain[k] * x;
        const float im = bank.state_re[k] * bank.pole_im[k] + bank.state_im[k] * bank.pole_re[k];
        bank.state_re[k] = re;
        bank.state_im[k] = im;
        bank.energy[k] += (re * re + im * im) / 960.0f;
      }
      if (window_samples == PITCH_WINDOW) {
        for (std::size_t k = 0; k < LANES; ++k) {
          // A window at or below the gate adds nothing, so weak windows never build up a band's
          // total.
          if (bank.energy[k] > WINDOW_GATE) bank.total[k] += bank.energy[k];
          bank.energy[k] = 0.0f;
        }
        window_samples = 0;
      }
      ++window_samples;
    }
  }

  for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
    detector.states[k] = {bank.state_re[k], bank.state_im[k]};
    detector.window_energy[k] = bank.energy[k];
    detector.totals[k] = bank.total[k];
  }
  detector.window_samples = window_samples;
  return detector;
}

std::size_t pitch_band_from_totals(const PitchDetector& detector) {
  const auto& totals = detector.totals;
  float largest = 0.0f;
  std::size_t best = 0;
  for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
    if (totals[k] > largest) {
      largest = totals[k];
      best = k;
    }
  }
  // With band 30 strongest at 10, a total above 5 at band 18 (220 Hz) moves the answer down an
  // octave to 18; below band 13 no move is made.
  if (best >= 13 && totals[best - 12] > largest / 2.0f) best -= 12;
  return best;
}

float pitch_from_totals(const PitchDetector& detector) {
  return pitch_band_frequency(pitch_band_from_totals(detector));
}

bool has_band_energy(const PitchDetector& detector) {
  return std::any_of(detector.totals.begin(), detector.totals.end(),
                     [](float total) { return total > 0.0f; });
}

}  // namespace vesparo
