// Every command that takes a path, handed a six-gigabyte file, and the backup listing
// finding a six-gigabyte manifest: the headless host run on one request, timed from
// start to end, and its peak memory read from VmHWM once it has answered. The files
// are sparse (as `truncate -s 6G` makes them): all zeros, or the header of a long
// 16-bit stereo recording, of a firmware image or of a JSON text followed by zeros.
//
// Counters: `peak_MB`, the host's largest VmHWM over the iterations in MB (targets:
// under 100 MB); the time per iteration (target: under a second) includes starting the
// host. VESPARO_BENCH_DIR picks the folder; the default is the temporary folder.

#include "support/measured_host.hpp"
#include "support/pedalsim_process.hpp"
#include "support/sparse_files.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesparo::testing::firmware_header;
using vesparo::testing::recording_header;
using vesparo::testing::write_sparse;

// The folder with the files and the simulated pedal's drive, made once for all runs.
struct Stage {
  fs::path dir;
  fs::path library;
  fs::path drops;
  std::unique_ptr<vesparo::testing::PedalsimProcess> pedal;

  Stage() {
    const char* chosen = std::getenv("VESPARO_BENCH_DIR");
    dir = fs::path(chosen != nullptr ? chosen : fs::temp_directory_path().c_str()) /
          "vesparo-huge-files-bench";
    fs::remove_all(dir);
    library = dir / "data" / "library";
    drops = dir / "drops";

    write_sparse(drops / "zeros.vps", {});
    write_sparse(drops / "recording.wav", recording_header());
    write_sparse(drops / "zeros.bin", {});
    write_sparse(library / "samples" / "recording.wav", recording_header());
    write_sparse(library / "tables" / "recording.wav", recording_header());
    write_sparse(library / "firmware" / "app.bin", firmware_header());
    write_sparse(library / "backups" / "huge" / "manifest.json", {'{'});
    pedal = std::make_unique<vesparo::testing::PedalsimProcess>(
        PEDALSIM_PATH, dir / "pedal", std::vector<std::string>{"--storage"});
    if (!pedal->ready()) throw std::runtime_error("pedalsim did not start");
  }
  ~Stage() {
    pedal.reset();
    fs::remove_all(dir);
  }
};

Stage& stage() {
  static Stage made;
  return made;
}

Json drop(const fs::path& path, const char* kind) {
  return Json{{"cmd", "import_dropped"},
              {"args", {{"items", Json::array({{{"path", path.string()}, {"kind", kind}}})}}}};
}

// The request of benchmark argument `which`, and its label.
std::pair<Json, std::string> request(int which) {
  Stage& s = stage();
  switch (which) {
    case 0:
      return {drop(s.drops / "zeros.vps", "preset"), "import_dropped preset"};
    case 1:
      return {drop(s.drops / "recording.wav", "sample"), "import_dropped sample"};
    case 2:
      return {drop(s.drops / "recording.wav", "table"), "import_dropped table"};
    case 3:
      return {drop(s.drops / "zeros.bin", "firmware"), "import_dropped firmware"};
    case 4:
      return {Json{{"cmd", "storage_local_list"}, {"args", {{"kind", "sample"}}}},
              "storage_local_list sample"};
    case 5:
      return {Json{{"cmd", "storage_local_list"}, {"args", {{"kind", "table"}}}},
              "storage_local_list table"};
    case 6:
      return {Json{{"cmd", "storage_fw_local_list"}, {"args", Json::object()}},
              "storage_fw_local_list"};
    case 7:
      return {Json{{"cmd", "storage_import_wav"},
                   {"args",
                    {{"kind", "sample"},
                     {"slot", 1},
                     {"path", (s.library / "samples" / "recording.wav").string()}}}},
              "storage_import_wav sample"};
    case 8:
      return {Json{{"cmd", "backup_list"}, {"args", Json::object()}}, "backup_list"};
    default:
      return {Json{{"cmd", "storage_fw_install"},
                   {"args", {{"path", (s.library / "firmware" / "app.bin").string()}}}},
              "storage_fw_install"};
  }
}

void BM_SixGigabyteFile(benchmark::State& state) {
  Stage& s = stage();
  auto [line, label] = request(static_cast<int>(state.range(0)));
  std::uint64_t peak_kib = 0;
  for (auto _ : state) {
    // Each run's copies go, so every drop lands under its own name.
    for (const char* folder : {"samples", "tables", "firmware"}) {
      for (const auto& entry : fs::directory_iterator(s.library / folder)) {
        if (entry.path().filename() != "recording.wav" && entry.path().filename() != "app.bin") {
          fs::remove(entry.path());
        }
      }
    }
    vesparo::testing::MeasuredHostRun run = vesparo::testing::run_invoke_measured(
        VESPARO_INVOKE_PATH, {line.dump()}, {"--app-data", (s.dir / "data").string()},
        {{"VESPARO_SIMULATOR", (s.dir / "pedal").string()}}, s.dir / "err.txt");
    if (run.status != 0 || run.peak_kib == 0) {
      state.SkipWithError("the host did not answer");
      break;
    }
    peak_kib = std::max(peak_kib, run.peak_kib);
  }
  state.SetLabel(label);
  state.counters["peak_MB"] = static_cast<double>(peak_kib) * 1024.0 / 1e6;
}
BENCHMARK(BM_SixGigabyteFile)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
