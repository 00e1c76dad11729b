// storage_local_list over a samples folder of 112 WAV files of real length (4 s) at mixed
// rates, sample formats and channel counts, against sox converting the same files one by
// one, each in a process of its own, to what the pedal takes. `ratio_to_sox` is the
// listing's time over sox's, both measured in the same run.

#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/local/local_wav_commands.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

class DiscardingSink final : public vesparo::EventSink {
 public:
  void emit(std::string_view, nlohmann::ordered_json) override {}
};

void put_le(std::vector<char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A tone with some noise, as PCM of `bits` bits or 32-bit float (bits == 0).
void write_wav(const fs::path& path, std::uint32_t rate, int channels, int bits, double seconds,
               std::mt19937& random) {
  const int sample_bytes = bits == 0 ? 4 : bits / 8;
  const auto frames = static_cast<std::uint32_t>(rate * seconds);
  const std::uint32_t data_bytes = frames * channels * sample_bytes;
  std::vector<char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put_le(out, 36 + data_bytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put_le(out, 16, 4);
  put_le(out, bits == 0 ? 3 : 1, 2);
  put_le(out, channels, 2);
  put_le(out, rate, 4);
  put_le(out, rate * channels * sample_bytes, 4);
  put_le(out, channels * sample_bytes, 2);
  put_le(out, bits == 0 ? 32 : bits, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put_le(out, data_bytes, 4);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  const double pitch = 110.0 * (1 + random() % 8);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const double value = 0.6 * std::sin(2 * M_PI * pitch * frame / rate) + noise(random);
    for (int channel = 0; channel < channels; ++channel) {
      if (bits == 0) {
        const float sample = static_cast<float>(value);
        std::uint32_t word;
        std::memcpy(&word, &sample, 4);
        put_le(out, word, 4);
      } else {
        const double scale = std::ldexp(1.0, bits - 1) - 1;
        put_le(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(value * scale)),
               sample_bytes);
      }
    }
  }
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

bool run_sox(const fs::path& in, const fs::path& out) {
  std::vector<std::string> words = {"sox", "-q", "-V1", in.string(), "-b",        "16",
                                    "-c",  "1",  "-r",  "48000",     out.string()};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "sox", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_LocalSampleListAgainstSox(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  const fs::path samples = dir / "library" / "samples";
  fs::create_directories(samples);
  fs::create_directories(dir / "sox");

  std::mt19937 random(7);
  const std::uint32_t rates[] = {22050, 32000, 44100, 48000, 88200, 96000, 24000};
  const int formats[] = {16, 24, 0, 32};
  std::vector<fs::path> files;
  for (int n = 0; n < 112; ++n) {
    const fs::path path = samples / ("take " + std::to_string(n) + ".wav");
    write_wav(path, rates[n % 7], 1 + (n / 7) % 2, formats[(n / 14) % 4], 4.0, random);
    files.push_back(path);
  }

  DiscardingSink sink;
  const vesparo::AppHandle app([dir]() -> vesparo::Result<fs::path> { return dir; }, sink);
  double list_seconds = 0;
  double sox_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto listed = vesparo::storage_local_list(app, "sample", std::nullopt);
    const auto listed_at = std::chrono::steady_clock::now();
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
    state.SetIterationTime(std::chrono::duration<double>(listed_at - start).count());
  }
  state.counters["list_s"] = list_seconds / state.iterations();
  state.counters["sox_s"] = sox_seconds / state.iterations();
  state.counters["ratio_to_sox"] = sox_seconds > 0 ? list_seconds / sox_seconds : 0;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}
BENCHMARK(BM_LocalSampleListAgainstSox)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
