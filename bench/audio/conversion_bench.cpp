// Speed of the conversions that a slot listing runs for every file, and of the sample
// conversion against sox doing the same rate change.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

#include "conversion/sample_conversion.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/rate_conversion.hpp"
#include "formats/wav_file.hpp"
#include "peer_process.hpp"
#include "pitch/pitch_detection.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

// Something like a played note: a few decaying partials over a little noise.
std::vector<float> music(double rate, std::size_t frames, std::uint16_t channels) {
  // Fixed seed, so every call, and every benchmark that uses it, gets the same noise and timings
  // compare like for like.
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> out;
  out.reserve(frames * channels);
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    double v = 0.0;
    // Six harmonics of 196 Hz at 0.3/h; their sum never exceeds 0.3 × (1 + 1/2 + … + 1/6) ≈ 0.735,
    // which leaves room for the noise below full scale.
    for (int h = 1; h <= 6; ++h) v += 0.3 / h * std::sin(2.0 * std::numbers::pi * 196.0 * h * t);
    // Exponential decay: after 10 s the tone is scaled by e^-2 ≈ 0.135.
    v *= std::exp(-0.2 * t);
    // Each channel gets the same tone with its own noise draw, pushed frame by frame so the
    // samples come out interleaved.
    for (std::uint16_t c = 0; c < channels; ++c)
      out.push_back(static_cast<float>(v) + noise(random));
  }
  return out;
}

fixture::Bytes music_file(std::uint32_t rate, double seconds, std::uint16_t channels,
                          std::uint16_t bits = 16) {
  // The frame count is truncated, e.g. 44099 Hz × 10 s gives 440990 frames.
  const auto frames = static_cast<std::size_t>(rate * seconds);
  return fixture::wav_file({.channels = channels, .rate = rate, .bits = bits},
                           music(rate, frames, channels));
}

void BM_ConvertSample(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  // The file is built once, outside the timed loop, so only the conversion is measured.
  const fixture::Bytes file = music_file(rate, 10.0, 2);
  for (auto _ : state) benchmark::DoNotOptimize(convert_sample_wav(file));
  state.SetLabel("10 s stereo 16-bit");
}
// Each Arg is a source rate in Hz, read back through state.range(0).
BENCHMARK(BM_ConvertSample)
    ->Arg(22050)
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(8000)
    ->Arg(11025)
    ->Arg(32000)
    ->Arg(88200)
    ->Arg(96000)
    ->Arg(44099)
    ->Unit(benchmark::kMillisecond);

void BM_ConvertTable(benchmark::State& state) {
  // The enum travels as its integer value in the benchmark argument and is cast back here.
  const auto method = static_cast<TableMethod>(state.range(0));
  const fixture::Bytes file = music_file(48000, 3.0, 1);
  for (auto _ : state) benchmark::DoNotOptimize(convert_table_wav(file, method));
  // Only Slice gets its own label; every other method is labelled as pitch.
  state.SetLabel(method == TableMethod::Slice ? "slice, 3 s at 48 kHz" : "pitch, 3 s at 48 kHz");
}
BENCHMARK(BM_ConvertTable)
    ->Arg(static_cast<int>(TableMethod::Slice))
    ->Arg(static_cast<int>(TableMethod::Pitch))
    ->Unit(benchmark::kMillisecond);

void BM_ConvertTableAuto(benchmark::State& state) {
  // 64 × 2048 = 131072 mono frames.
  const fixture::Bytes file = fixture::wav_file({}, music(48000, 64 * 2048, 1));
  for (auto _ : state) benchmark::DoNotOptimize(convert_table_wav(file, TableMethod::Auto));
  state.SetLabel("64 × 2048 frames");
}
BENCHMARK(BM_ConvertTableAuto)->Unit(benchmark::kMillisecond);

void BM_DetectPitch(benchmark::State& state) {
  // 172032 frames at 24 kHz is about 7.2 s; the float samples are scaled by 32767 into 16-bit
  // integers.
  const auto signal = music(24000, 172032, 1);
  std::vector<std::int16_t> samples(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i)
    samples[i] = static_cast<std::int16_t>(signal[i] * 32767.0f);
  for (auto _ : state)
    benchmark::DoNotOptimize(detect_pitch(samples, 24000.0f, samples.size() - 1));
  // Items are counted as input samples, so the report gives samples per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_DetectPitch)->Unit(benchmark::kMillisecond);

void BM_DecimateHalf(benchmark::State& state) {
  // 344064 is twice 172032, so halving this signal yields the same length that BM_DetectPitch
  // works on.
  const auto signal = music(48000, 344064, 1);
  for (auto _ : state) benchmark::DoNotOptimize(decimate_half(signal));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(signal.size()));
}
BENCHMARK(BM_DecimateHalf)->Unit(benchmark::kMillisecond);

void BM_ResampleTo24k(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  // rate × 3 frames makes three seconds at every rate.
  const auto signal = music(rate, rate * 3, 1);
  for (auto _ : state) benchmark::DoNotOptimize(resample_to_24k(signal, rate));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(signal.size()));
  state.SetLabel("3 s");
}
BENCHMARK(BM_ResampleTo24k)
    ->Arg(8000)
    ->Arg(11025)
    ->Arg(32000)
    ->Arg(96000)
    ->Arg(44099)
    ->Unit(benchmark::kMillisecond);

// A 10 s 48 kHz stereo file from disk to disk: our sample conversion (mono, 16-bit, data
// at 24 kHz, pitch detected) against `sox in.wav -c 1 -b 16 out.wav rate 24000`, the
// same rate change at sox's default quality. The counter `ratio` is our time over sox's.
void BM_SampleConversionAgainstSox(benchmark::State& state) {
  // program_exists looks only in /usr/bin, /usr/local/bin and /bin.
  if (!bench::program_exists("sox")) {
    state.SkipWithError("sox is not installed");
    return;
  }
  // The scratch folder and everything written into it are removed when the function returns.
  bench::ScratchDir dir;
  const auto input = dir.path() / "in.wav";
  bench::write_file(input, music_file(48000, 10.0, 2));
  const auto ours_out = dir.path() / "ours.wav";
  const auto sox_out = dir.path() / "sox.wav";
  double ours = 0.0, sox = 0.0;
  for (auto _ : state) {
    // Our time covers reading the input from disk, converting and writing the output, to match
    // sox's disk-to-disk work.
    const auto start = std::chrono::steady_clock::now();
    const auto converted = convert_sample_wav(bench::read_file(input));
    bench::write_file(ours_out, converted->wav);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Under UseManualTime this is the time reported for the iteration, so the reported time is
    // ours alone and sox's appears only in the counters.
    state.SetIterationTime(elapsed);
    ours += elapsed;
    const double peer = bench::run_timed(
        {"sox", "-q", input.string(), "-c", "1", "-b", "16", sox_out.string(), "rate", "24000"});
    // run_timed returns a negative value when sox cannot start or exits with a nonzero status.
    if (peer < 0) {
      state.SkipWithError("sox failed");
      return;
    }
    sox += peer;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000.0 * ours / n;
  state.counters["sox_ms"] = 1000.0 * sox / n;
  // Both sums cover the same iterations, so their quotient is the ratio of averages; e.g. 2 s of
  // ours against 4 s of sox gives 0.5.
  state.counters["ratio"] = ours / sox;
}
// The iteration count is fixed at 20 because each iteration also launches a sox process.
BENCHMARK(BM_SampleConversionAgainstSox)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
}  // namespace vesparo

BENCHMARK_MAIN();
