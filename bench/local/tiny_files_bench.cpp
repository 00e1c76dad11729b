// storage_local_list over files of less than 1 MB that declare absurd sample rates
// (every rate from 1 to 768,000 Hz is one a file may declare), each file alone in its
// folder, so the time printed is that one file's listing: as a sample, and as a table by
// the Pitch and the Slice method. Target: every listing within 1 s on a quiet machine,
// whatever the rate; a rate conversion's cost should follow the frames in and out, not
// the ratio of the rates. A plain program: one listing of each file is the measurement;
// it exits non-zero when a listing fails or misses the target.

#include "lib/app/app_handle.hpp"
#include "lib/local/local_wav_commands.hpp"
#include "support/event_sinks.hpp"
#include "support/wav_fixture.hpp"

#include <fmt/format.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TinyFile {
  std::uint32_t rate;
  std::uint16_t channels;
  std::uint16_t bits;  // 0: 32-bit float
  std::uint64_t frames;
};

// The file first (1,000 frames of 16-bit mono at 1 Hz), then the longest files
// under 1 MB at the slowest rates the conversions took, around the slowest rate the Pitch
// method stretches whatever the length (4000 Hz), and at rates just off the simple
// ratios, whose outputs fall on all 24000 fractions of an input sample, so the rate
// converter needs the most kernels.
constexpr TinyFile FILES[] = {
    {1, 1, 16, 1000},      {1, 1, 8, 1398},        {2, 2, 16, 2796},       {7, 1, 24, 9786},
    {13, 1, 0, 18175},     {100, 1, 8, 139810},    {3999, 1, 8, 999000},   {4000, 1, 8, 999000},
    {4001, 1, 8, 999000},  {4097, 1, 8, 999000},   {4999, 1, 8, 999000},   {5001, 1, 8, 999000},
    {5512, 1, 8, 999000},  {7001, 1, 8, 999000},   {7999, 1, 8, 999000},   {7999, 1, 16, 499000},
    {8000, 1, 8, 999000},  {11025, 1, 8, 999000},  {22051, 1, 8, 999000},  {44057, 1, 8, 999000},
    {96001, 1, 8, 999000}, {96001, 1, 16, 499000}, {767999, 1, 8, 999000}, {768000, 2, 32, 124000},
};

void write_file(const fs::path& path, const TinyFile& file) {
  // A tone whose pitch lies in the detector's range at the file's own rate where it can.
  const double pitch = std::min(220.0, file.rate / 5.0);
  std::vector<float> samples;
  samples.reserve(file.frames * file.channels);
  for (std::uint64_t frame = 0; frame < file.frames; ++frame) {
    const double value =
        0.6 * std::sin(2 * std::numbers::pi * pitch * static_cast<double>(frame) / file.rate);
    samples.insert(samples.end(), file.channels, static_cast<float>(value));
  }
  const vesparo::fixture::Format format{
      .format = static_cast<std::uint16_t>(file.bits == 0 ? 3 : 1),
      .channels = file.channels,
      .rate = file.rate,
      .bits = static_cast<std::uint16_t>(file.bits == 0 ? 32 : file.bits)};
  const auto bytes = vesparo::fixture::wav_file(format, samples);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 2;
  const fs::path dir = pattern;
  vesparo::testing::DiscardingSink sink;
  const vesparo::AppHandle app([dir]() -> vesparo::Result<fs::path> { return dir; }, sink);

  struct Listing {
    const char* kind;
    const char* folder;
    std::optional<std::string> method;
  };
  const Listing listings[] = {{"sample", "samples", std::nullopt},
                              {"table", "tables", "pitch"},
                              {"table", "tables", "slice"}};
  bool missed = false;
  fmt::print("{:>7} {:>3} {:>4} {:>7} {:>8}  {:<12} {:>8}  {}\n", "rate", "ch", "bits", "frames",
             "bytes", "listing", "time", "verdict");
  for (const TinyFile& file : FILES) {
    for (const Listing& listing : listings) {
      const fs::path folder = dir / "library" / listing.folder;
      fs::remove_all(dir / "library");
      fs::create_directories(folder);
      const fs::path path = folder / "tiny.wav";
      write_file(path, file);
      const auto start = std::chrono::steady_clock::now();
      const auto listed = vesparo::storage_local_list(app, listing.kind, listing.method);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const std::string verdict = !listed               ? "listing failed: " + listed.error()
                                  : listed->size() != 1 ? std::string("file not listed")
                                                        : listed->front().note;
      if (!listed || listed->size() != 1 || seconds > 1.0) missed = true;
      fmt::print("{:>7} {:>3} {:>4} {:>7} {:>8}  {:<12} {:>7.3f}s  {}\n", file.rate, file.channels,
                 file.bits == 0 ? std::string("f32") : std::to_string(file.bits), file.frames,
                 fs::file_size(path),
                 fmt::format("{}{}", listing.kind, listing.method ? " " + *listing.method : ""),
                 seconds, verdict);
      std::fflush(stdout);
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return missed ? 1 : 0;
}
