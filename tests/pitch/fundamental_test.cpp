#include "pitch/fundamental.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "pitch/pitch_detection.hpp"

namespace vesparo {
namespace {

constexpr double RATE = 24000.0;

// One second of harmonics of f0: amplitudes[h − 1] for harmonic h, in 16-bit units.
std::vector<std::int16_t> harmonics(double f0, std::vector<double> amplitudes) {
  std::vector<std::int16_t> out(24000);
  for (std::size_t n = 0; n < out.size(); ++n) {
    double v = 0.0;
    for (std::size_t h = 1; h <= amplitudes.size(); ++h) {
      v += amplitudes[h - 1] *
           std::sin(2.0 * std::numbers::pi * f0 * static_cast<double>(h * n) / RATE);
    }
    out[n] = static_cast<std::int16_t>(std::lround(v));
  }
  return out;
}

PitchDetector run(const std::vector<std::int16_t>& samples) {
  return detect_pitch(samples, static_cast<float>(RATE), samples.size() - 1);
}

struct Tone {
  const char* what;
  std::size_t band;  // of the fundamental
  std::vector<double> amplitudes;
};

TEST(FundamentalFromTotals, FindsTheFundamentalUnderAStrongerHarmonic) {
  const std::vector<Tone> tones = {
      // Second harmonic strongest, a weak fundamental and odd harmonics beside it.
      {"E2, 2nd strongest", 1, {2000, 12000, 5000, 3000, 1500}},
      {"A2, 2nd strongest", 6, {2500, 14000, 6000, 2000}},
      // Third harmonic strongest, the fundamental below the gate altogether.
      {"E2, 3rd strongest, no fundamental", 1, {0, 5000, 14000, 9000, 4000}},
      {"F#2, 3rd strongest", 3, {1500, 6000, 14000, 7000, 3000}},
      {"C3, 3rd strongest", 9, {3000, 5000, 13000, 6000}},
      // Fourth harmonic strongest.
      {"F#2, 4th strongest", 3, {2000, 5000, 7000, 14000, 5000, 3000}},
      {"A3, 4th strongest", 18, {3000, 4000, 6000, 13000, 4000}},
      // Higher harmonics strongest, as in a bright, thin tone.
      {"A2, 5th strongest", 6, {3000, 4000, 5000, 6000, 14000, 4000}},
      {"C3, 8th strongest", 9, {4000, 4000, 4000, 5000, 6000, 7000, 8000, 14000}},
  };
  for (const Tone& tone : tones) {
    const auto detector = run(harmonics(pitch_band_frequency(tone.band), tone.amplitudes));
    EXPECT_NE(pitch_band_from_totals(detector), tone.band) << tone.what << ": not a trap";
    EXPECT_EQ(fundamental_band_from_totals(detector), tone.band) << tone.what;
    EXPECT_EQ(fundamental_from_totals(detector), pitch_band_frequency(tone.band)) << tone.what;
  }
}

TEST(FundamentalFromTotals, KeepsTheStrongestBandWhereItIsTheFundamental) {
  const std::vector<Tone> tones = {
      {"strong fundamental, falling harmonics", 1, {14000, 7000, 4500, 3500, 2800}},
      {"clarinet-like odd harmonics", 12, {14000, 0, 6000, 0, 3000}},
      {"two partials, weak fundamental", 18, {3000, 16000}},
      {"top of the range", 50, {16000, 8000}},
      // 554, 831 and 1109 Hz over an empty 277 Hz: C#5 with a fifth above, as an organ
      // sounds it; above the low register a fundamental this absent is not one.
      {"C#5 and its fifth, nothing at C#4", 22, {0, 14000, 12000, 10000}},
  };
  for (const Tone& tone : tones) {
    const auto detector = run(harmonics(pitch_band_frequency(tone.band), tone.amplitudes));
    EXPECT_EQ(fundamental_band_from_totals(detector), pitch_band_from_totals(detector))
        << tone.what;
  }
}

TEST(FundamentalFromTotals, LeavesPureTonesOnEveryBand) {
  for (std::size_t band = 0; band < PITCH_BANDS; ++band) {
    const auto detector = run(harmonics(pitch_band_frequency(band), {16000}));
    EXPECT_EQ(fundamental_band_from_totals(detector), band) << band;
  }
}

// Noise as the sample conversion hands it over: one-pole filtered, normalised to full scale
// and truncated to 16 bits. Only a few scattered bands pass the window gate, and some low
// band's harmonic series always happens to hit them.
std::vector<std::int16_t> noise(std::uint32_t seed, double pole) {
  std::mt19937 random(seed);
  std::vector<double> x(24000);
  double y = 0.0, peak = 0.0;
  for (auto& v : x) {
    double sum = 0.0;  // of four uniform values: near enough to Gaussian
    for (int i = 0; i < 4; ++i) sum += static_cast<double>(random()) / 4294967296.0 - 0.5;
    y = pole * y + sum;
    v = y;
    peak = std::max(peak, std::fabs(y));
  }
  std::vector<std::int16_t> out(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    out[n] =
        static_cast<std::int16_t>(std::clamp(std::trunc(x[n] / peak * 32768.0), -32768.0, 32767.0));
  }
  return out;
}

TEST(FundamentalFromTotals, LeavesNoiseSilenceAndEmptyTotalsAsTheyWere) {
  for (const double pole : {0.0, 0.5, 0.9, 0.98}) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
      const auto detector = run(noise(seed, pole));
      EXPECT_EQ(fundamental_band_from_totals(detector), pitch_band_from_totals(detector))
          << "noise " << seed << " through a pole at " << pole;
    }
  }
  // Band totals that noise has left (in dB below the largest): high harmonics of band 10
  // or 16 that hold nothing in their own band or the octave above.
  const std::vector<std::vector<std::pair<std::size_t, double>>> scattered = {
      {{30, -5}, {38, -4}, {44, -5}, {50, 0}},
      {{38, -1}, {41, 0}, {46, -2}},
      {{40, -3}, {50, 0}},
      {{41, -3}, {46, 0}, {48, -3}, {50, -1}},
  };
  for (const auto& bands : scattered) {
    PitchDetector detector;
    for (const auto& [band, db] : bands) {
      detector.totals[band] = static_cast<float>(std::pow(10.0, db / 10.0));
    }
    EXPECT_EQ(fundamental_band_from_totals(detector), pitch_band_from_totals(detector))
        << "bands from " << bands.front().first;
  }
  const auto silence = run(std::vector<std::int16_t>(24000, 0));
  EXPECT_EQ(fundamental_from_totals(silence), pitch_band_frequency(0));
  EXPECT_EQ(fundamental_from_totals(PitchDetector{}), pitch_band_frequency(0));
}

}  // namespace
}  // namespace vesparo
