// Pitch accuracy and speed beside `aubio pitch` (yinfft) on a set of one-second tones at
// 48 kHz: pure tones on and between the semitones, harmonic-rich tones, octave traps (a
// second harmonic louder than the fundamental) and noisy tones. Ours is the whole sample
// conversion, whose pitch lands on a semitone; aubio's is the median of its frame
// estimates. A tone counts as found within 50 cents of its fundamental.
//
// Counters: tones, ours_found, aubio_found, ours_octave_errors, aubio_octave_errors,
// ours_ms and aubio_ms per tone (aubio's includes starting its program).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "aubio_output.hpp"
#include "conversion/sample_conversion.hpp"
#include "peer_process.hpp"
#include "pitch/pitch_detection.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

struct Tone {
  double fundamental;
  std::vector<std::pair<int, double>> partials;  // harmonic number, amplitude
  double noise = 0.0;
};

// The set has five groups: pure tones on every second band; pure tones 30 cents off every sixth
// band; ten-partial tones on every fifth band; pairs of octave traps; and noisy pure tones on
// every tenth band from band 3.
std::vector<Tone> tone_set() {
  std::vector<Tone> tones;
  for (std::size_t band = 0; band < PITCH_BANDS; band += 2)
    tones.push_back({pitch_band_frequency(band), {{1, 0.5}}});
  for (std::size_t band = 1; band < PITCH_BANDS; band += 6) {
    for (const double cents : {-30.0, 30.0}) {
      // 2^(±30/1200) ≈ 1 ± 0.0175 puts these tones 30 cents off their band, still inside the
      // 50-cent window used to count a tone as found.
      tones.push_back({pitch_band_frequency(band) * std::pow(2.0, cents / 1200.0), {{1, 0.5}}});
    }
  }
  for (std::size_t band = 0; band < PITCH_BANDS; band += 5) {
    Tone rich{pitch_band_frequency(band), {}};
    for (int h = 1; h <= 10; ++h) rich.partials.push_back({h, 0.4 / h});
    tones.push_back(rich);
  }
  // Bands 0, 5, …, 35 give eight bands and two tones each; in both, the second harmonic (0.4) is
  // louder than the fundamental (0.3 or 0.2).
  for (std::size_t band = 0; band <= 38; band += 5) {
    tones.push_back({pitch_band_frequency(band), {{1, 0.3}, {2, 0.4}, {3, 0.1}}});
    tones.push_back({pitch_band_frequency(band), {{1, 0.2}, {2, 0.4}, {3, 0.1}}});
  }
  for (std::size_t band = 3; band < PITCH_BANDS; band += 10) {
    tones.push_back({pitch_band_frequency(band), {{1, 0.5}}, 0.05});
  }
  return tones;
}

std::vector<float> render(const Tone& tone, double rate, std::size_t count) {
  // Fixed seed, so a noisy tone renders the same way in every run.
  std::mt19937 random(11);
  // The distribution is only drawn from when tone.noise > 0.
  std::normal_distribution<double> noise(0.0, tone.noise);
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    double v = tone.noise > 0 ? noise(random) : 0.0;
    for (const auto& [h, amplitude] : tone.partials) {
      v += amplitude *
           std::sin(2.0 * std::numbers::pi * tone.fundamental * h * static_cast<double>(n) / rate);
    }
    out[n] = static_cast<float>(v);
  }
  return out;
}

double cents(double estimate, double truth) {
  // Clamping keeps log2 finite when the estimate is 0 (nothing found): the error becomes a huge
  // negative value that counts neither as found nor as an octave error. For example, 440 Hz
  // against 220 Hz gives +1200 cents.
  return 1200.0 * std::log2(std::max(estimate, 1e-9) / truth);
}

void BM_PitchAgainstAubio(benchmark::State& state) {
  if (!bench::program_exists("aubio")) {
    state.SkipWithError("aubio is not installed");
    return;
  }
  bench::ScratchDir dir;
  const auto wav = dir.path() / "tone.wav";
  const auto estimates = dir.path() / "pitch.txt";
  const auto tones = tone_set();
  int ours_found = 0, aubio_found = 0, ours_octaves = 0, aubio_octaves = 0;
  double ours_seconds = 0.0, aubio_seconds = 0.0;
  for (auto _ : state) {
    for (const Tone& tone : tones) {
      // 48000 samples at 48 kHz make each tone one second long.
      const auto file = fixture::wav_file({.rate = 48000}, render(tone, 48000.0, 48000));
      bench::write_file(wav, file);

      // Only the conversion is timed; rendering and writing the file count for neither side.
      const auto start = std::chrono::steady_clock::now();
      const auto converted = convert_sample_wav(file);
      ours_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A refused conversion counts as 0 Hz, so it is never found.
      const double ours = converted.ok() ? converted->f0 : 0.0;

      const double elapsed =
          bench::run_timed({"aubio", "pitch", "-m", "yinfft", "-i", wav.string()}, estimates);
      if (elapsed < 0) {
        state.SkipWithError("aubio failed");
        return;
      }
      aubio_seconds += elapsed;
      std::ifstream in(estimates);
      const double aubio = bench::median_voiced_pitch(
          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});

      const auto judge = [&](double estimate, int& found, int& octaves) {
        const double error = cents(estimate, tone.fundamental);
        if (std::fabs(error) <= 50.0) ++found;
        // An octave error means being within 50 cents of a full octave off in either direction; an
        // error of 2400 cents counts as neither found nor an octave error.
        if (std::fabs(std::fabs(error) - 1200.0) <= 50.0) ++octaves;
      };
      judge(ours, ours_found, ours_octaves);
      judge(aubio, aubio_found, aubio_octaves);
    }
    // ours_seconds accumulates over iterations; with the single iteration registered below, it
    // equals this iteration's time.
    state.SetIterationTime(ours_seconds);
  }
  // Per-tone averages divide by tones × iterations.
  const auto count = static_cast<double>(tones.size() * state.iterations());
  state.counters["tones"] = static_cast<double>(tones.size());
  state.counters["ours_found"] = ours_found;
  state.counters["aubio_found"] = aubio_found;
  state.counters["ours_octave_errors"] = ours_octaves;
  state.counters["aubio_octave_errors"] = aubio_octaves;
  state.counters["ours_ms"] = 1000.0 * ours_seconds / count;
  state.counters["aubio_ms"] = 1000.0 * aubio_seconds / count;
}
// One iteration, because each pass already launches aubio once per tone.
BENCHMARK(BM_PitchAgainstAubio)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesparo

BENCHMARK_MAIN();
