// storage_local_list over a samples folder of 112 WAV files of real length (4 s) at mixed
// rates, sample formats and channel counts, against sox converting the same files one by
// one, each in a process of its own, to what the pedal takes. `ratio_to_sox` is the
// listing's time over sox's, both measured in the same run.

#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/local/local_wav_commands.hpp"
#include "support/child_process.hpp"
#include "support/event_sinks.hpp"
#include "support/wav_fixture.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A tone with some noise, as PCM of `bits` bits or 32-bit float (bits == 0).
void write_wav(const fs::path& path, std::uint32_t rate, int channels, int bits, double seconds,
               std::mt19937& random) {
  // Frames are rate × seconds truncated: 44100 Hz for 4.0 s gives 176400 frames.
  const auto frames = static_cast<std::uint32_t>(rate * seconds);
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(frames) * channels);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  // random() % 8 picks 0 to 7, so the pitch is one of 110, 220, … 880 Hz.
  const double pitch = 110.0 * (1 + random() % 8);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    // 0.6 of the tone plus at most 0.05 of noise keeps every value within ±0.65, inside the ±1
    // range.
    const double value = 0.6 * std::sin(2 * M_PI * pitch * frame / rate) + noise(random);
    // The one value is repeated for each channel, so the channels of a stereo file are identical.
    samples.insert(samples.end(), channels, static_cast<float>(value));
  }
  // bits 0 chooses format tag 3 with 32-bit samples; any other value chooses tag 1 with that bit
  // width.
  const vesparo::fixture::Format format{.format = static_cast<std::uint16_t>(bits == 0 ? 3 : 1),
                                        .channels = static_cast<std::uint16_t>(channels),
                                        .rate = rate,
                                        .bits = static_cast<std::uint16_t>(bits == 0 ? 32 : bits)};
  const auto bytes = vesparo::fixture::wav_file(format, samples);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Converts one file to 16-bit mono 48 kHz, the shape sox is asked for here; -q and -V1 keep sox to
// failure messages, and only exit status 0 counts as success.
bool run_sox(const fs::path& in, const fs::path& out) {
  const vesparo::testing::ChildRun sox = vesparo::testing::run_child(
      {"sox", "-q", "-V1", in.string(), "-b", "16", "-c", "1", "-r", "48000", out.string()},
      {.input = vesparo::testing::Stream::inherited(),
       .output = vesparo::testing::Stream::inherited()});
  return sox.status == 0;
}

void BM_LocalSampleListAgainstSox(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  const fs::path samples = dir / "library" / "samples";
  fs::create_directories(samples);
  fs::create_directories(dir / "sox");

  // A fixed seed writes the same files on every run, so results compare between runs.
  std::mt19937 random(7);
  const std::uint32_t rates[] = {22050, 32000, 44100, 48000, 88200, 96000, 24000};
  const int formats[] = {16, 24, 0, 32};
  std::vector<fs::path> files;
  for (int n = 0; n < 112; ++n) {
    const fs::path path = samples / ("take " + std::to_string(n) + ".wav");
    // n % 7 cycles the rates, (n / 7) % 2 switches mono and stereo every 7 files and (n / 14) % 4
    // the sample format every 14, so each of the 56 combinations appears exactly twice; n = 20
    // gives 24000 Hz, mono, 24-bit.
    write_wav(path, rates[n % 7], 1 + (n / 7) % 2, formats[(n / 14) % 4], 4.0, random);
    files.push_back(path);
  }

  vesparo::testing::DiscardingSink sink;
  const vesparo::AppHandle app([dir]() -> vesparo::Result<fs::path> { return dir; }, sink);
  double list_seconds = 0;
  double sox_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto listed = vesparo::storage_local_list(app, "sample", std::nullopt);
    const auto listed_at = std::chrono::steady_clock::now();
    // The listing must name every written file; a shorter or failed listing skips the benchmark.
    if (!listed || listed->size() != files.size()) {
      state.SkipWithError("the listing failed");
      break;
    }
    for (const auto& file : files) {
      if (!run_sox(file, dir / "sox" / file.filename())) {
        state.SkipWithError("sox failed (is it installed?)");
        break;
      }
    }
    const auto end = std::chrono::steady_clock::now();
    list_seconds += std::chrono::duration<double>(listed_at - start).count();
    sox_seconds += std::chrono::duration<double>(end - listed_at).count();
    // The reported iteration time is the listing alone; sox's time only goes into the counters
    // below.
    state.SetIterationTime(std::chrono::duration<double>(listed_at - start).count());
  }
  state.counters["list_s"] = list_seconds / state.iterations();
  state.counters["sox_s"] = sox_seconds / state.iterations();
  // For example 0.5 s of listing against 10 s of sox gives 0.05.
  state.counters["ratio_to_sox"] = sox_seconds > 0 ? list_seconds / sox_seconds : 0;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the benchmark.
  fs::remove_all(dir, ignored);
}
BENCHMARK(BM_LocalSampleListAgainstSox)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
