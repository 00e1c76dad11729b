// What overlapping storage_local_list calls cost the program in resident memory, and
// whether it is handed back, measured on the headless host (`vesparo-invoke --overlap`,
// which hands every request on as it is read, as the window does with the page's calls).
// The library holds twelve stereo 24-bit samples of 10 s at 768 kHz in its samples folder
// and twelve mono 16-bit tables of 30,000,000 frames at 96 kHz in its tables folder, both
// holding a tone with overtones, written into a temporary folder and removed afterwards.
//  - "STORAGE page": one sample listing and one pitch table listing at once, the most the
//    page asks itself.
//  - "command surface": eight pitch table and four sample listings at once.
// For each, a fresh host: VmRSS once it has answered a first light request (before),
// VmHWM once every listing answered (peak), and VmRSS 5 s after the last answer (after).
// Target: peak within 500 MB (page) and 600 MB (command surface) of before, and after
// within 150 MB of before in both.
// VESPARO_BENCH_DIR picks the folder; the default is the temporary folder.
// VESPARO_BENCH_KEEP=1 keeps the files afterwards and takes them again on the next run.

#include "support/child_process.hpp"
#include "tone_files.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int FILES_PER_FOLDER = 12;

using vesparo::bench::place_tone_wav;
using vesparo::bench::WavShape;

constexpr WavShape SAMPLE_SHAPE{2, 768000, 24, 768000ull * 10};
constexpr WavShape TABLE_SHAPE{1, 96000, 16, 30000000};

struct Stage {
  fs::path dir;
  bool keep = false;
  Stage() {
    const char* chosen = std::getenv("VESPARO_BENCH_DIR");
    const char* kept = std::getenv("VESPARO_BENCH_KEEP");
    keep = kept != nullptr && std::string(kept) == "1";
    dir = fs::path(chosen != nullptr ? chosen : fs::temp_directory_path().c_str()) /
          "vesparo-local-list-release-bench";
    if (!keep) fs::remove_all(dir);
    const fs::path library = dir / "data" / "library";
    fs::create_directories(library / "samples");
    fs::create_directories(library / "tables");
    for (int n = 0; n < FILES_PER_FOLDER; ++n) {
      place_tone_wav(library / "samples" / fmt::format("take {}.wav", n), SAMPLE_SHAPE);
      place_tone_wav(library / "tables" / fmt::format("drone {}.wav", n), TABLE_SHAPE);
    }
  }
  ~Stage() {
    if (!keep) fs::remove_all(dir);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
};

// The value in KiB of the line `field` of /proc/<pid>/status, or 0.
std::uint64_t status_kib(pid_t pid, const std::string& field) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1));
  }
  return 0;
}

struct Figures {
  double before_mb = 0;
  double peak_mb = 0;
  double after_mb = 0;
  double seconds = 0;  // from the requests to the last answer
  bool listed = false;
};

double mb(std::uint64_t kib) {
  return static_cast<double>(kib) * 1024.0 / 1e6;
}

bool is_answer(const std::string& line) {
  return line.rfind("{\"ok\":", 0) == 0 || line.rfind("{\"err\":", 0) == 0;
}

// A fresh host over the data folder runs `requests` at once.
Figures measure(const Stage& stage, const std::vector<std::string>& requests) {
  vesparo::testing::ChildOptions options;
  options.input = vesparo::testing::Stream::piped();
  options.errors = vesparo::testing::Stream::in_file(stage.dir / "err.txt");
  vesparo::testing::ChildProcess host(
      {VESPARO_INVOKE_PATH, "--app-data", (stage.dir / "data").string(), "--overlap"},
      std::move(options));
  Figures figures;
  if (!host.started()) return figures;

  // The level before: the host started and answered a light call on a task worker.
  host.write_input(R"({"cmd":"storage_fw_local_list"})"
                   "\n");
  const auto first = host.read_line();
  if (!first || !is_answer(*first)) return figures;
  std::this_thread::sleep_for(1s);
  figures.before_mb = mb(status_kib(host.pid(), "VmRSS"));

  std::string input;
  for (const auto& request : requests) input += request + "\n";
  const auto start = std::chrono::steady_clock::now();
  host.write_input(input);
  std::size_t answers = 0;
  std::size_t listed = 0;
  while (answers < requests.size()) {
    const auto line = host.read_line();
    if (!line) break;
    if (!is_answer(*line)) continue;
    ++answers;
    const auto answer = nlohmann::json::parse(*line, nullptr, false);
    if (answer.contains("ok") && answer["ok"].size() == FILES_PER_FOLDER) ++listed;
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peak_mb = mb(status_kib(host.pid(), "VmHWM"));
  std::this_thread::sleep_for(5s);
  figures.after_mb = mb(status_kib(host.pid(), "VmRSS"));
  figures.listed = listed == requests.size();
  host.close_input();
  host.read_all();
  figures.listed = host.wait() == 0 && figures.listed;
  return figures;
}

std::string listing(const char* kind, const char* method = nullptr) {
  nlohmann::json args = {{"kind", kind}};
  if (method != nullptr) args["method"] = method;
  return nlohmann::json({{"cmd", "storage_local_list"}, {"args", args}}).dump();
}

struct Case {
  const char* name;
  int pitch_table_listings;
  int sample_listings;
  double peak_target_mb;
};

constexpr double AFTER_TARGET_MB = 150;

}  // namespace

int main() {
  const Case cases[] = {
      {"STORAGE page: 1 sample + 1 pitch table listing", 1, 1, 500},
      {"command surface: 8 pitch table + 4 sample listings", 8, 4, 600},
  };
  fmt::print("writing the fixtures ({} samples, {} tables)...\n", FILES_PER_FOLDER,
             FILES_PER_FOLDER);
  std::fflush(stdout);
  const Stage stage;
  bool all_met = true;
  fmt::print("{:<52} {:>9} {:>9} {:>9} {:>8} {:>8} {:>7}\n", "case", "before MB", "peak +MB",
             "after +MB", "target", "seconds", "met");
  for (const Case& c : cases) {
    std::vector<std::string> requests;
    // The page's order: the tables interleaved with the samples, as overlapping clicks come.
    for (int n = 0; n < std::max(c.pitch_table_listings, c.sample_listings); ++n) {
      if (n < c.pitch_table_listings) requests.push_back(listing("table", "pitch"));
      if (n < c.sample_listings) requests.push_back(listing("sample"));
    }
    const Figures f = measure(stage, requests);
    const double peak_rise = f.peak_mb - f.before_mb;
    const double after_rise = f.after_mb - f.before_mb;
    const bool met = f.listed && peak_rise <= c.peak_target_mb && after_rise <= AFTER_TARGET_MB;
    all_met = all_met && met;
    fmt::print("{:<52} {:>9.0f} {:>9.0f} {:>9.0f} {:>8} {:>8.1f} {:>7}\n", c.name, f.before_mb,
               peak_rise, after_rise,
               fmt::format("{:.0f}/{:.0f}", c.peak_target_mb, AFTER_TARGET_MB), f.seconds,
               !f.listed ? "FAILED"
               : met     ? "yes"
                         : "no");
    std::fflush(stdout);
  }
  return all_met ? 0 : 1;
}
