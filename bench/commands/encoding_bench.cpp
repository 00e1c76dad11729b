// What answering the page costs for the largest result and the most frequent event.

#include "lib/commands/command_row.hpp"
#include "lib/records/link_records.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vesparo;

// The screen capture's 32,768 bytes, answered through the responder as a command result.
void BM_ScreenCaptureResult(benchmark::State& state) {
  std::vector<std::uint8_t> capture(128 * 128 * 2);
  for (std::size_t i = 0; i < capture.size(); ++i) capture[i] = static_cast<std::uint8_t>(i * 37);
  std::size_t written = 0;
  for (auto _ : state) {
    Responder responder([&](bool, std::string text) { written = text.size(); });
    detail::answer(responder, Result<std::vector<std::uint8_t>>(capture));
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
  state.counters["json_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_ScreenCaptureResult);

// One visualisation frame as the event payload text the page receives.
void BM_VizFrameEvent(benchmark::State& state) {
  VizFrame frame{1, 200, 0xF81F, 90, 0x85, std::vector<std::int8_t>(128)};
  for (std::size_t i = 0; i < frame.samples.size(); ++i) {
    frame.samples[i] = static_cast<std::int8_t>(i * 2 - 128);
  }
  for (auto _ : state) {
    std::string text = nlohmann::ordered_json(frame).dump();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_VizFrameEvent);

}  // namespace

BENCHMARK_MAIN();
