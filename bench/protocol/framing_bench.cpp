// Cutting the largest message into reports and gathering it back, beside a plain copy of the
// same bytes for scale.

#include "protocol/framing.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// i * 31 truncated to a byte steps through all 256 byte values, since 31 is odd.
std::vector<std::uint8_t> largest_payload() {
  std::vector<std::uint8_t> payload(vesparo::MAX_PAYLOAD_LEN);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 31);
  return payload;
}

// Baseline for scale: one memcpy of the same number of bytes per iteration.
void BM_PlainCopy(benchmark::State& state) {
  const auto payload = largest_payload();
  std::vector<std::uint8_t> copy(payload.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), payload.data(), payload.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  // Each benchmark reports iterations × payload size, so the throughputs compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void BM_SplitIntoReports(benchmark::State& state) {
  const auto payload = largest_payload();
  for (auto _ : state) {
    // DoNotOptimize keeps the whole returned block alive, so the split is not optimized away.
    auto block = vesparo::split_into_reports(0x3F, 1, payload);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void BM_ParseAndReassemble(benchmark::State& state) {
  const auto payload = largest_payload();
  // Split once outside the loop, so only parsing and reassembly are timed; std::get throws if the
  // split returned anything but a block.
  const auto block = std::get<vesparo::ReportBlock>(vesparo::split_into_reports(0xBF, 1, payload));
  for (auto _ : state) {
    // A fresh reassembler each iteration starts the gathering from empty state.
    vesparo::Reassembler reassembler;
    vesparo::ReassemblyResult result = vesparo::Incomplete{};
    for (std::size_t i = 0; i < block.count(); ++i)
      result = vesparo::reassemble_report(
          reassembler, std::get<vesparo::HidReport>(vesparo::parse_report(block.report(i))));
    // After the last report the result must hold the whole message; otherwise the run is marked as
    // failed.
    if (!std::holds_alternative<vesparo::HidMessage>(result)) state.SkipWithError("incomplete");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void BM_SplitAndReassemble(benchmark::State& state) {
  const auto payload = largest_payload();
  for (auto _ : state) {
    // Splitting inside the loop times both directions together; unlike the parse-only benchmark,
    // completeness is not checked here.
    const auto block =
        std::get<vesparo::ReportBlock>(vesparo::split_into_reports(0xBF, 1, payload));
    vesparo::Reassembler reassembler;
    vesparo::ReassemblyResult result = vesparo::Incomplete{};
    for (std::size_t i = 0; i < block.count(); ++i)
      result = vesparo::reassemble_report(
          reassembler, std::get<vesparo::HidReport>(vesparo::parse_report(block.report(i))));
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitIntoReports)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndReassemble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAndReassemble)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
