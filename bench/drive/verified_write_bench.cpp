// A verified write of a 2 MB firmware-sized image (write-through, flush, unbuffered
// read-back and compare) against dd writing the same file with oflag=dsync and reading it
// back with iflag=direct, both in 64 KiB blocks, in the same folder.
//
// dd's time is what dd itself reports for its copy (process start-up left out). The
// counter `throughput_vs_dd` is dd's median time divided by ours: 1.0 means as fast as dd.
// VESPARO_BENCH_DIR picks the folder (a real pedal drive or USB stick, say); the default
// is the temporary folder.

#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/drive/verified_write.hpp"
#include "support/child_process.hpp"
#include "support/event_sinks.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t IMAGE_SIZE = 2 * 1024 * 1024;

fs::path bench_dir() {
  const char* chosen = std::getenv("VESPARO_BENCH_DIR");
  fs::path base =
      chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::temp_directory_path();
  fs::path dir = base / ("vesparo-verify-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::vector<std::uint8_t> image() {
  std::vector<std::uint8_t> bytes(IMAGE_SIZE);
  std::mt19937 random(11);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Runs dd with `operands` and returns the seconds dd reports for its copy.
double dd_seconds(std::vector<std::string> operands) {
  operands.insert(operands.begin(), "dd");
  vesparo::testing::ChildOptions options;
  options.errors_to_output = true;
  const vesparo::testing::ChildRun dd = vesparo::testing::run_child(operands, options);
  if (dd.status != 0) throw std::runtime_error("dd failed: " + dd.output);
  // "... copied, 0.0123 s, 170 MB/s"
  const auto copied = dd.output.rfind("copied, ");
  if (copied == std::string::npos) throw std::runtime_error("unexpected dd output: " + dd.output);
  return std::stod(dd.output.substr(copied + 8));
}

// Medians, because a shared disk has spikes that would swamp a mean.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double dd_write_and_read(const fs::path& source, const fs::path& target) {
  return dd_seconds({"if=" + source.string(), "of=" + target.string(), "bs=64K", "oflag=dsync"}) +
         dd_seconds({"if=" + target.string(), "of=/dev/null", "bs=64K", "iflag=direct"});
}

void BM_VerifiedWriteAgainstDd(benchmark::State& state) {
  const fs::path dir = bench_dir();
  const std::vector<std::uint8_t> content = image();
  const fs::path source = dir / "source.bin";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  vesparo::testing::DiscardingSink events;
  vesparo::AppHandle app([] { return vesparo::Result<fs::path>(fs::path()); }, events);

  std::vector<double> ours_times;
  std::vector<double> dd_times;
  // Fresh files on both sides, as a placement writes a new temporary file each time
  // (dd's own timing leaves out its open, and so the emptying of an old file).
  auto run_dd = [&] {
    fs::remove(dir / "dd.bin");
    dd_times.push_back(dd_write_and_read(source, dir / "dd.bin"));
  };
  bool dd_first = false;
  for (auto _ : state) {
    // Alternating who goes first keeps a drift of the device's speed from favouring one.
    if (dd_first) run_dd();
    fs::remove(dir / "verified.bin");
    const auto start = std::chrono::steady_clock::now();
    auto written = vesparo::write_and_verify(app, dir / "verified.bin", content);
    const std::chrono::duration<double> ours = std::chrono::steady_clock::now() - start;
    if (!written) {
      state.SkipWithError(written.error().c_str());
      break;
    }
    state.SetIterationTime(ours.count());
    ours_times.push_back(ours.count());
    if (!dd_first) run_dd();
    dd_first = !dd_first;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * IMAGE_SIZE));
  const double ours_median = median(ours_times);
  const double dd_median = median(dd_times);
  state.counters["dd_ms"] = dd_median * 1000.0;
  state.counters["ours_ms"] = ours_median * 1000.0;
  state.counters["throughput_vs_dd"] = ours_median > 0 ? dd_median / ours_median : 0;
  fs::remove_all(dir);
}
BENCHMARK(BM_VerifiedWriteAgainstDd)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
