/*
 * Checks the band-filter pitch detector. detect_pitch feeds 16-bit samples through a bank of
 * PITCH_BANDS complex one-pole resonators, one whole block at a time, and adds each closed
 * window's band energy to totals when it passes a gate. pitch_from_totals then turns those totals
 * into a band frequency, with one octave correction. The tests build tones from sines, or set
 * totals directly, and compare the chosen frequency; a scalar copy of the bank checks the fast
 * path to the last bit.
 */
#include "pitch/pitch_detection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vesparo {
namespace {

// A sum of sines given as (frequency, amplitude in 16-bit units).
std::vector<std::int16_t> tone(std::initializer_list<std::pair<double, double>> partials,
                               double rate, std::size_t count) {
  std::vector<std::int16_t> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    double v = 0.0;
    for (const auto& [hz, amplitude] : partials) {
      v += amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
    }
    out[n] = static_cast<std::int16_t>(std::lround(v));
  }
  return out;
}

// The end index is the last sample; empty input passes 0 so that size() - 1 cannot wrap round.
float detect(const std::vector<std::int16_t>& samples, float rate) {
  return pitch_from_totals(detect_pitch(samples, rate, samples.empty() ? 0 : samples.size() - 1));
}

// Setting totals by hand tests the band choice without running any audio.
PitchDetector with_totals(std::initializer_list<std::pair<std::size_t, float>> totals) {
  PitchDetector detector;
  for (const auto& [band, total] : totals) detector.totals[band] = total;
  return detector;
}

// Bands are semitones around band 30 at 440 Hz: band 0 is 440 · 2^(−30/12) ≈ 77.78 Hz, band 12 is
// an octave above it, and band 50 is 440 · 2^(20/12) ≈ 1396.91 Hz.
TEST(PitchBands, SpanSemitonesFrom7778To139691) {
  EXPECT_NEAR(pitch_band_frequency(0), 77.78f, 0.005f);
  EXPECT_NEAR(pitch_band_frequency(12), 155.56f, 0.005f);
  EXPECT_EQ(pitch_band_frequency(30), 440.0f);
  EXPECT_NEAR(pitch_band_frequency(50), 1396.91f, 0.005f);
}

TEST(DetectPitch, ClosesAWindowOnlyAfterTwoWholeBlocks) {
  const auto loud = tone({{440.0, 20000.0}}, 24000.0, 1922);
  // A block runs only if it ends before index end. With end 1920 the block starting at 960 is left
  // out, so one block runs and no window closes.
  const auto one_block = detect_pitch(loud, 24000.0f, 1920);
  EXPECT_FALSE(has_band_energy(one_block));
  EXPECT_EQ(pitch_from_totals(one_block), pitch_band_frequency(0));

  // Two blocks: the first window holds 961 samples, the second is still open.
  const auto two_blocks = detect_pitch(loud, 24000.0f, 1921);
  EXPECT_TRUE(has_band_energy(two_blocks));
  // The first window closes on sample 960, after that sample's energy is added, so it holds 961
  // samples; the counter restarts at 1 and reaches 960 by sample 1919, with the window still open.
  EXPECT_EQ(two_blocks.window_samples, 960u);
  EXPECT_EQ(pitch_from_totals(two_blocks), 440.0f);
}

TEST(DetectPitch, SilenceAndWhispersGiveTheLowestBand) {
  EXPECT_EQ(detect(std::vector<std::int16_t>(24000, 0), 24000.0f), pitch_band_frequency(0));
  const auto whisper = tone({{440.0, 2.0}}, 24000.0, 24000);
  // An amplitude of 2 leaves every window under the energy gate.
  EXPECT_FALSE(has_band_energy(detect_pitch(whisper, 24000.0f, whisper.size() - 1)));
  EXPECT_EQ(detect({}, 24000.0f), pitch_band_frequency(0));
}

TEST(DetectPitch, Finds440HzIn3000Samples) {
  const auto detector = detect_pitch(tone({{440.0, 20000.0}}, 24000.0, 3000), 24000.0f, 2999);
  const auto largest = std::max_element(detector.totals.begin(), detector.totals.end());
  // Three blocks run, since 1920 + 960 = 2880 lies before 2999, and band 30 holds the most energy.
  EXPECT_EQ(largest - detector.totals.begin(), 30);
  EXPECT_EQ(pitch_from_totals(detector), 440.0f);
}

TEST(DetectPitch, FindsEveryBandAtBothWorkingRates) {
  for (const float rate : {22050.0f, 24000.0f}) {
    for (std::size_t band = 0; band < PITCH_BANDS; ++band) {
      const float hz = pitch_band_frequency(band);
      EXPECT_EQ(detect(tone({{hz, 16000.0}}, rate, 12000), rate), hz)
          << "band " << band << " at " << rate;
    }
  }
}

TEST(DetectPitch, SlightlyMistunedTonesSnapToTheNearestBand) {
  // 25 cents off in either direction still lands in the band.
  for (const double cents : {-25.0, 25.0}) {
    // 261.63 Hz is band 21; a semitone is 100 cents, so 25 cents is a quarter of the way to either
    // neighbour.
    const double hz = 261.63 * std::pow(2.0, cents / 1200.0);
    EXPECT_EQ(detect(tone({{hz, 16000.0}}, 24000.0, 24000), 24000.0f), pitch_band_frequency(21))
        << cents;
  }
}

TEST(DetectPitch, OctaveCheckPrefersAStrongFundamental) {
  // Second harmonic loudest, fundamental close behind: the fundamental wins.
  const auto rich = tone({{220.0, 9000.0}, {440.0, 11000.0}}, 24000.0, 24000);
  EXPECT_EQ(detect(rich, 24000.0f), 220.0f);
  // A weak fundamental under a strong octave is not picked.
  const auto thin = tone({{220.0, 3000.0}, {440.0, 16000.0}}, 24000.0, 24000);
  EXPECT_EQ(detect(thin, 24000.0f), 440.0f);
  // A pure tone high in the range stays where it is.
  EXPECT_EQ(detect(tone({{880.0, 16000.0}}, 24000.0, 24000), 24000.0f), 880.0f);
}

TEST(PitchFromTotals, AppliesTheOctaveRuleOnce) {
  // Against a largest total of 10, an octave-lower total of 5.01 moves the answer to 220 Hz, while
  // 5.0 leaves it at 440 Hz.
  EXPECT_EQ(pitch_from_totals(with_totals({{30, 10.0f}, {18, 5.01f}})), 220.0f);
  EXPECT_EQ(pitch_from_totals(with_totals({{30, 10.0f}, {18, 5.0f}})), 440.0f);
  // Band 12 is not moved down to band 0, even at 9 of 10.
  EXPECT_EQ(pitch_from_totals(with_totals({{12, 10.0f}, {0, 9.0f}})), pitch_band_frequency(12));
  // Only one step is taken: band 18 at 8 is not reached from band 42 through band 30.
  EXPECT_EQ(pitch_from_totals(with_totals({{42, 10.0f}, {30, 9.0f}, {18, 8.0f}})), 440.0f);
  // Of two equal totals, the lower band is kept.
  EXPECT_EQ(pitch_from_totals(with_totals({{20, 7.0f}, {25, 7.0f}})), pitch_band_frequency(20));
  EXPECT_EQ(pitch_from_totals(PitchDetector{}), pitch_band_frequency(0));
}

// The bank written out band by band, sample by sample: the vectorised run must agree
// with it bit for bit.
PitchDetector plain_detect(std::span<const std::int16_t> samples, float rate, std::size_t end) {
  PitchDetector d = detect_pitch({}, rate, 0);
  for (std::size_t s = 0; s + PITCH_WINDOW < end; s += PITCH_WINDOW) {
    for (std::size_t n = s; n < s + PITCH_WINDOW; ++n) {
      const float x = static_cast<float>(samples[n]) / 32768.0f;
      for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
        const auto p = d.poles[k];
        const auto z = d.states[k];
        const float re = p.re * z.re - p.im * z.im + d.gains[k] * x;
        const float im = z.re * p.im + z.im * p.re;
        d.states[k] = {re, im};
        d.window_energy[k] += (re * re + im * im) / 960.0f;
      }
      // The window check runs after the sample is added and before it is counted, which is why the
      // first window holds 961 samples.
      if (d.window_samples == PITCH_WINDOW) {
        for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
          // Windows at or below 0.001 are dropped rather than added to the totals.
          if (d.window_energy[k] > 0.001f) d.totals[k] += d.window_energy[k];
          d.window_energy[k] = 0.0f;
        }
        d.window_samples = 0;
      }
      ++d.window_samples;
    }
  }
  return d;
}

TEST(DetectPitch, EqualsThePlainBandLoopBitForBit) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<std::int16_t> samples(20000);
  for (auto& s : samples) s = static_cast<std::int16_t>(value(random));
  const auto fast = detect_pitch(samples, 22050.0f, samples.size() - 1);
  const auto plain = plain_detect(samples, 22050.0f, samples.size() - 1);
  for (std::size_t k = 0; k < PITCH_BANDS; ++k) {
    // Floats are compared exactly, so any change in the fast run's order of operations shows up
    // here.
    EXPECT_EQ(fast.totals[k], plain.totals[k]) << k;
    EXPECT_EQ(fast.window_energy[k], plain.window_energy[k]) << k;
    EXPECT_EQ(fast.states[k].re, plain.states[k].re) << k;
    EXPECT_EQ(fast.states[k].im, plain.states[k].im) << k;
  }
  EXPECT_EQ(fast.window_samples, plain.window_samples);
}

}  // namespace
}  // namespace vesparo
