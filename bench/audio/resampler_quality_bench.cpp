// Rate conversion quality beside the best converters Debian carries: libsamplerate's best
// sinc and libsoxr's very high quality. Each benchmark times one second of a tone through
// the converter and reports, as counters:
//   stopband_peak_db  the loudest output of a tone above the output's Nyquist frequency,
//                     relative to the input (everything there can only alias);
//   alias_sweep_db    the output of a sweep across that whole band, relative to the input;
//   passband_dev_db   the largest gain error for tones from 100 Hz to 9 kHz.

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "formats/rate_conversion.hpp"

namespace vesparo {
namespace {

using Converter = std::function<std::vector<float>(const std::vector<float>&, double, double)>;

std::vector<float> ours(const std::vector<float>& in, double in_rate, double out_rate) {
  // An exact halving goes to decimate_half (e.g. 44100 to 22050); every other pair goes to
  // resample_to_24k, which ignores out_rate (e.g. 32000 to 24000).
  if (out_rate * 2 == in_rate) return decimate_half(in);
  return resample_to_24k(in, static_cast<std::uint32_t>(in_rate));
}

std::vector<float> libsamplerate_best(const std::vector<float>& in, double in_rate,
                                      double out_rate) {
  // Space for the expected output plus 64 frames of slack, e.g. 48000 input frames at ratio 0.5
  // gives 24064.
  std::vector<float> out(static_cast<std::size_t>(in.size() * out_rate / in_rate) + 64);
  SRC_DATA data{};
  data.data_in = in.data();
  data.data_out = out.data();
  data.input_frames = static_cast<long>(in.size());
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = out_rate / in_rate;
  // The whole signal is passed in one call, so it is marked as the end of the input.
  data.end_of_input = 1;
  src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
  // Trimmed to the frames libsamplerate actually produced.
  out.resize(static_cast<std::size_t>(data.output_frames_gen));
  return out;
}

std::vector<float> soxr_very_high(const std::vector<float>& in, double in_rate, double out_rate) {
  std::vector<float> out(static_cast<std::size_t>(in.size() * out_rate / in_rate) + 64);
  // Interleaved 32-bit float on both sides, with one channel.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  std::size_t used = 0, made = 0;
  soxr_oneshot(in_rate, out_rate, 1, in.data(), in.size(), &used, out.data(), out.size(), &made,
               &io, &quality, nullptr);
  // `made` is the number of output frames soxr wrote.
  out.resize(made);
  return out;
}

std::vector<float> tone(double hz, double rate, std::size_t count) {
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    // Amplitude 0.5 gives an RMS of 0.5/√2 ≈ 0.354, the in_rms that measure divides by.
    out[n] = static_cast<float>(
        0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate));
  }
  return out;
}

std::vector<float> sweep(double from, double to, double rate, std::size_t count) {
  std::vector<float> out(count);
  const double seconds = static_cast<double>(count) / rate;
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    // A linear chirp: the instantaneous frequency rises from `from` at t = 0 to `to` at t =
    // seconds.
    const double phase =
        2.0 * std::numbers::pi * (from * t + (to - from) * t * t / (2.0 * seconds));
    out[n] = static_cast<float>(0.5 * std::sin(phase));
  }
  return out;
}

// RMS away from the edges, where filters ramp up and down.
double rms(const std::vector<float>& x) {
  // Drops the first and last tenth, e.g. 6000 samples gives an edge of 600 and sums the middle
  // 4800.
  const std::size_t edge = x.size() / 10;
  double sum = 0.0;
  for (std::size_t i = edge; i + edge < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(x.size() - 2 * edge));
}

double db(double ratio) {
  // Clamping puts a floor of -240 dB under silent output instead of negative infinity.
  return 20.0 * std::log10(std::max(ratio, 1e-12));
}

void measure(benchmark::State& state, const Converter& convert, double in_rate, double out_rate) {
  const auto second = static_cast<std::size_t>(in_rate);
  const double in_rms = 0.5 / std::sqrt(2.0);
  double stopband_peak = -1000.0;
  // The stopband starts 500 Hz above the output Nyquist. For 48000 to 24000, the tones run from
  // 12500 Hz in 250 Hz steps up to 23500 Hz, the last one below 23750 Hz.
  const double stop_from = out_rate / 2 + 500.0;
  for (double hz = stop_from; hz < in_rate / 2 - 250.0; hz += 250.0) {
    stopband_peak = std::max(
        stopband_peak, db(rms(convert(tone(hz, in_rate, second / 4), in_rate, out_rate)) / in_rms));
  }
  const double alias_sweep = db(
      rms(convert(sweep(stop_from, in_rate / 2 - 250.0, in_rate, second * 2), in_rate, out_rate)) /
      in_rms);
  double passband = 0.0;
  // This makes 90 tones. 9 kHz lies below the lowest output Nyquist used here, 11025 Hz, so each
  // tone should pass.
  for (double hz = 100.0; hz <= 9000.0; hz += 100.0) {
    passband = std::max(
        passband,
        std::fabs(db(rms(convert(tone(hz, in_rate, second / 4), in_rate, out_rate)) / in_rms)));
  }

  // The quality figures are computed before this point and are not timed; the timed work is one
  // second of a 1 kHz tone.
  const auto input = tone(1000.0, in_rate, second);
  for (auto _ : state) benchmark::DoNotOptimize(convert(input, in_rate, out_rate));
  state.counters["stopband_peak_db"] = stopband_peak;
  state.counters["alias_sweep_db"] = alias_sweep;
  state.counters["passband_dev_db"] = passband;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second));
}

// The lambda runs during static initialisation, before BENCHMARK_MAIN's main, and registers 5 rate
// pairs × 3 converters = 15 benchmarks; the stored value itself is not used.
const int registered = [] {
  const std::pair<const char*, Converter> converters[] = {
      {"ours", ours}, {"libsamplerate_best", libsamplerate_best}, {"soxr_vhq", soxr_very_high}};
  const std::pair<double, double> rates[] = {
      {48000, 24000}, {44100, 22050}, {96000, 24000}, {88200, 24000}, {32000, 24000}};
  for (const auto& [in_rate, out_rate] : rates) {
    for (const auto& [name, convert] : converters) {
      // Labels such as "ours/48000_to_24000".
      const std::string label = std::string(name) + "/" +
                                std::to_string(static_cast<int>(in_rate)) + "_to_" +
                                std::to_string(static_cast<int>(out_rate));
      // The init-captures copy each binding, so each registered lambda keeps its own converter and
      // rates after the loops end.
      benchmark::RegisterBenchmark(label.c_str(), [convert = convert, in_rate = in_rate,
                                                   out_rate = out_rate](benchmark::State& state) {
        measure(state, convert, in_rate, out_rate);
      })->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();

}  // namespace
}  // namespace vesparo

BENCHMARK_MAIN();
