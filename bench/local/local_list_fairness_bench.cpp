// Whether a small listing is answered beside a large one, and how soon the headless host
// ends while large listings run. The library holds five ordinary samples (44.1 kHz mono
// 16-bit, 2 s) and twelve mono 16-bit tables of 30,000,000 frames at 96 kHz, written
// into a temporary folder and removed afterwards.
//  - "sample beside pitch": a pitch table listing, and 0.2 s later a sample listing, as
//    the STORAGE page asks for both at once: the time to the sample listing's answer
//    (from its request) and to the pitch listing's. Target: the sample listing within
//    1.5 s on a quiet machine.
//  - "SIGTERM": four pitch table listings, and 1 s later SIGTERM: the time to the host's
//    exit. Target: within 5 s.
//  - "EOF": four pitch table listings, and 1 s later the end of the input: the time to
//    the host's exit, which answers every request it read first.
// A fresh `vesparo-invoke --overlap` for each. VESPARO_INVOKE picks another host program
// (an older build, to compare); VESPARO_BENCH_DIR the folder; VESPARO_BENCH_KEEP=1 keeps
// the files for the next run. A plain program: one run of each case is the measurement.

#include "support/child_process.hpp"
#include "tone_files.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using vesparo::bench::place_tone_wav;
using vesparo::bench::WavShape;

constexpr int SAMPLES = 5;
constexpr int TABLES = 12;
constexpr WavShape SAMPLE_SHAPE{1, 44100, 16, 44100ull * 2};
constexpr WavShape TABLE_SHAPE{1, 96000, 16, 30000000};

struct Stage {
  fs::path dir;
  bool keep = false;
  Stage() {
    const char* chosen = std::getenv("VESPARO_BENCH_DIR");
    const char* kept = std::getenv("VESPARO_BENCH_KEEP");
    keep = kept != nullptr && std::string(kept) == "1";
    dir = fs::path(chosen != nullptr ? chosen : fs::temp_directory_path().c_str()) /
          "vesparo-local-list-fairness-bench";
    if (!keep) fs::remove_all(dir);
    const fs::path library = dir / "data" / "library";
    fs::create_directories(library / "samples");
    fs::create_directories(library / "tables");
    for (int n = 0; n < SAMPLES; ++n)
      place_tone_wav(library / "samples" / fmt::format("take {}.wav", n), SAMPLE_SHAPE);
    for (int n = 0; n < TABLES; ++n)
      place_tone_wav(library / "tables" / fmt::format("drone {}.wav", n), TABLE_SHAPE);
  }
  ~Stage() {
    if (!keep) fs::remove_all(dir);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
};

std::string host_program() {
  const char* chosen = std::getenv("VESPARO_INVOKE");
  return chosen != nullptr ? chosen : VESPARO_INVOKE_PATH;
}

std::string listing(const char* kind, const char* method = nullptr) {
  nlohmann::json args = {{"kind", kind}};
  if (method != nullptr) args["method"] = method;
  return nlohmann::json({{"cmd", "storage_local_list"}, {"args", args}}).dump() + "\n";
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A fresh host over the stage's data folder, ready once it answered a light call.
struct Host {
  vesparo::testing::ChildProcess process;
  bool ready = false;
  explicit Host(const Stage& stage)
      : process({host_program(), "--app-data", (stage.dir / "data").string(), "--overlap"},
                options(stage)) {
    if (!process.started()) return;
    process.write_input(R"({"cmd":"storage_fw_local_list"})"
                        "\n");
    const auto first = process.read_line();
    ready = first && first->find("\"line\":1") != std::string::npos;
  }
  static vesparo::testing::ChildOptions options(const Stage& stage) {
    vesparo::testing::ChildOptions options;
    options.input = vesparo::testing::Stream::piped();
    options.errors = vesparo::testing::Stream::in_file(stage.dir / "err.txt");
    return options;
  }
};

// The line number an answer names, or none for an event.
std::optional<int> answered_line(const std::string& line) {
  const auto answer = nlohmann::json::parse(line, nullptr, false);
  if (!answer.is_object() || !answer.contains("line")) return std::nullopt;
  return answer["line"].get<int>();
}

struct SideBySide {
  double sample_seconds = -1;
  double pitch_seconds = -1;
};

SideBySide sample_beside_pitch(const Stage& stage) {
  Host host(stage);
  SideBySide figures;
  if (!host.ready) return figures;
  const auto pitch_sent = Clock::now();
  host.process.write_input(listing("table", "pitch"));  // line 2
  std::this_thread::sleep_for(200ms);
  const auto sample_sent = Clock::now();
  host.process.write_input(listing("sample"));  // line 3
  while (figures.sample_seconds < 0 || figures.pitch_seconds < 0) {
    const auto line = host.process.read_line();
    if (!line) break;
    const auto number = answered_line(*line);
    if (number == 2) figures.pitch_seconds = seconds_since(pitch_sent);
    if (number == 3) figures.sample_seconds = seconds_since(sample_sent);
  }
  host.process.terminate();
  host.process.wait();
  return figures;
}

// Four pitch table listings, then after a second the host is asked to end: the time until
// it has exited.
double end_while_listing(const Stage& stage, bool by_signal) {
  Host host(stage);
  if (!host.ready) return -1;
  for (int n = 0; n < 4; ++n) host.process.write_input(listing("table", "pitch"));
  std::this_thread::sleep_for(1s);
  const auto asked = Clock::now();
  const pid_t pid = host.process.pid();
  if (by_signal) {
    host.process.terminate();
  } else {
    host.process.close_input();
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = seconds_since(asked);
  host.process.wait();
  return seconds;
}

}  // namespace

int main() {
  fmt::print("writing the fixtures ({} samples, {} tables)...\n", SAMPLES, TABLES);
  std::fflush(stdout);
  const Stage stage;
  const SideBySide side = sample_beside_pitch(stage);
  fmt::print(
      "sample listing 0.2 s after a pitch listing: sample {:.2f} s, pitch {:.1f} s "
      "(target: sample within 1.5 s)\n",
      side.sample_seconds, side.pitch_seconds);
  std::fflush(stdout);
  const double by_signal = end_while_listing(stage, true);
  fmt::print("SIGTERM to exit, four pitch listings running: {:.2f} s (target: within 5 s)\n",
             by_signal);
  std::fflush(stdout);
  const double by_end_of_input = end_while_listing(stage, false);
  fmt::print("end of input to exit, four pitch listings running: {:.2f} s\n", by_end_of_input);
  const bool met =
      side.sample_seconds >= 0 && side.sample_seconds <= 1.5 && by_signal >= 0 && by_signal <= 5;
  return met ? 0 : 1;
}
