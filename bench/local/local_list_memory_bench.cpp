// storage_local_list of a tables folder holding eight 16-bit mono WAV files of 48 kHz
// just under the conversion limit (64 MiB each): its peak memory (VmHWM once it answered)
// and the time.
//  - BM_LongTablesListing: one listing through the headless host, host start included,
//    for each table method.
//  - BM_OverlappingTablesListings: six listings at once (slice) in a process of their own,
//    as Refresh clicks and drops can start them; they share the program's one budget.
// The files are sparse (silence costs no disk); the conversions hold the same buffers for
// silence as for sound. Target: `peak_MB` under 600 for every case.
// VESPARO_BENCH_DIR picks the folder; the default is the temporary folder.

#include "formats/audio_limits.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/local/local_wav_commands.hpp"
#include "support/event_sinks.hpp"
#include "support/measured_host.hpp"
#include "support/wav_fixture.hpp"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int FILE_COUNT = 8;
constexpr std::uint64_t FRAMES = vesparo::CONVERT_MAX_SAMPLES - 2048;

struct Stage {
  fs::path dir;
  Stage() {
    const char* chosen = std::getenv("VESPARO_BENCH_DIR");
    dir = fs::path(chosen != nullptr ? chosen : fs::temp_directory_path().c_str()) /
          "vesparo-local-list-memory-bench";
    fs::remove_all(dir);
    const fs::path tables = dir / "data" / "library" / "tables";
    fs::create_directories(tables);
    const auto data_bytes = static_cast<std::uint32_t>(FRAMES * 2);
    const auto header = vesparo::fixture::Riff()
                            .fmt({.channels = 1, .rate = 48000, .bits = 16})
                            .data({}, data_bytes)
                            .bytes(static_cast<std::uint32_t>(36 + data_bytes));
    for (int n = 0; n < FILE_COUNT; ++n) {
      const fs::path path = tables / ("long take " + std::to_string(n) + ".wav");
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(header.data()),
                 static_cast<std::streamsize>(header.size()));
      fs::resize_file(path, header.size() + data_bytes);
    }
  }
  ~Stage() { fs::remove_all(dir); }
};

Stage& stage() {
  static Stage made;
  return made;
}

void BM_LongTablesListing(benchmark::State& state) {
  static const char* const METHODS[] = {"slice", "pitch", "auto"};
  const char* method = METHODS[state.range(0)];
  Stage& s = stage();
  const nlohmann::json request = {{"cmd", "storage_local_list"},
                                  {"args", {{"kind", "table"}, {"method", method}}}};
  std::uint64_t peak_kib = 0;
  for (auto _ : state) {
    vesparo::testing::MeasuredHostRun run = vesparo::testing::run_invoke_measured(
        VESPARO_INVOKE_PATH, {request.dump()}, {"--app-data", (s.dir / "data").string()}, {},
        s.dir / "err.txt");
    const bool listed =
        run.status == 0 && !run.lines.empty() && run.lines.back().rfind("{\"ok\":[", 0) == 0;
    if (!listed || run.peak_kib == 0) {
      state.SkipWithError("the host did not list the files");
      break;
    }
    peak_kib = std::max(peak_kib, run.peak_kib);
  }
  state.SetLabel(method);
  state.counters["peak_MB"] = static_cast<double>(peak_kib) * 1024.0 / 1e6;
}
BENCHMARK(BM_LongTablesListing)
    ->DenseRange(0, 2)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Runs `listings` listings at once in a child process; its VmHWM in KiB once all have
// answered with every file, or 0.
std::uint64_t overlapping_listings_peak_kib(const fs::path& data, int listings) {
  int ends[2];
  if (::pipe(ends) != 0) return 0;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    vesparo::testing::DiscardingSink sink;
    const vesparo::AppHandle app([data]() -> vesparo::Result<fs::path> { return data; }, sink);
    std::atomic<bool> all_listed{true};
    {
      std::vector<std::jthread> running;
      for (int n = 0; n < listings; ++n) {
        running.emplace_back([&] {
          auto listed = vesparo::storage_local_list(app, "table", "slice");
          if (!listed || listed->size() != FILE_COUNT) all_listed = false;
        });
      }
    }
    const std::uint64_t peak = all_listed ? vesparo::testing::peak_resident_kib(::getpid()) : 0;
    (void)!::write(ends[1], &peak, sizeof peak);
    ::_exit(0);
  }
  ::close(ends[1]);
  std::uint64_t peak = 0;
  if (::read(ends[0], &peak, sizeof peak) != sizeof peak) peak = 0;
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return peak;
}

void BM_OverlappingTablesListings(benchmark::State& state) {
  Stage& s = stage();
  std::uint64_t peak_kib = 0;
  for (auto _ : state) {
    const std::uint64_t peak = overlapping_listings_peak_kib(s.dir / "data", 6);
    if (peak == 0) {
      state.SkipWithError("the listings did not list the files");
      break;
    }
    peak_kib = std::max(peak_kib, peak);
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kib) * 1024.0 / 1e6;
}
BENCHMARK(BM_OverlappingTablesListings)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
