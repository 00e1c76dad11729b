// storage_local_list by the Pitch method of 220 Hz tones (with two overtones) at the slow
// rates recorders and old samplers write, each file alone in its folder, so the time
// printed is that one file's listing: ten seconds at 4000, 5512, 6000, 7999 and 8000 Hz,
// and 500 seconds at 4000, 7999 and 8000 Hz. Target: each is listed with its pitch,
// 220.00 Hz; it exits non-zero when one is not. A plain program: one listing of each file
// is the measurement.

#include "lib/app/app_handle.hpp"
#include "lib/local/local_wav_commands.hpp"
#include "support/event_sinks.hpp"
#include "tone_files.hpp"

#include <fmt/format.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr vesparo::bench::WavShape FILES[] = {
    {1, 4000, 16, 40000}, {1, 5512, 16, 55120},   {1, 6000, 16, 60000},   {1, 7999, 16, 79990},
    {1, 8000, 16, 80000}, {1, 4000, 16, 2000000}, {1, 7999, 16, 3999500}, {1, 8000, 16, 4000000},
};

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 2;
  const fs::path dir = pattern;
  vesparo::testing::DiscardingSink sink;
  const vesparo::AppHandle app([dir]() -> vesparo::Result<fs::path> { return dir; }, sink);

  bool missed = false;
  fmt::print("{:>5} {:>4} {:>7} {:>8} {:>8}  {}\n", "rate", "bits", "frames", "bytes", "time",
             "verdict");
  for (const vesparo::bench::WavShape& file : FILES) {
    const fs::path folder = dir / "library" / "tables";
    fs::remove_all(dir / "library");
    fs::create_directories(folder);
    const fs::path path = folder / "tone.wav";
    vesparo::bench::write_tone_wav(path, file);
    const auto start = std::chrono::steady_clock::now();
    const auto listed = vesparo::storage_local_list(app, "table", std::string("pitch"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string verdict = !listed               ? "listing failed: " + listed.error()
                                : listed->size() != 1 ? std::string("file not listed")
                                                      : listed->front().note;
    if (verdict != "pitch 220.00Hz, 64 cycles → 64×128") missed = true;
    fmt::print("{:>5} {:>4} {:>7} {:>8} {:>7.3f}s  {}\n", file.rate, file.bits, file.frames,
               fs::file_size(path), seconds, verdict);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return missed ? 1 : 0;
}
