// 128 single-report requests one after another against the simulated pedal paced at USB
// full-speed (one 64-byte report per millisecond each way). Each exchange needs at least one
// report out and one back, so 128 exchanges cannot take less than 256 ms on the wire;
// `wire_floor_ratio` is the measured time over that floor.

#include "lib/core/app_handle.hpp"
#include "lib/link/connection.hpp"
#include "lib/link/exchange.hpp"
#include "lib/link/socket_transport.hpp"
#include "pedalsim/simulator.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DiscardingSink final : public vesparo::EventSink {
 public:
  void emit(std::string_view, nlohmann::ordered_json) override {}
};

void BM_SequentialExchangesAtFullSpeed(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  vesparo::pedalsim::SimulatorOptions options;
  options.pace_full_speed = true;
  auto pedal = vesparo::pedalsim::Simulator::start(dir, options);
  if (!pedal) return state.SkipWithError(pedal.error().c_str());

  DiscardingSink sink;
  const vesparo::AppHandle app(
      []() -> vesparo::Result<fs::path> { return vesparo::fail("no data dir"); }, sink);
  vesparo::HidState link;
  auto transport = std::make_shared<vesparo::SocketTransport>(dir);
  if (auto connected = vesparo::connect(app, link, transport->socket_path(), transport); !connected)
    return state.SkipWithError(connected.error().c_str());

  constexpr int kExchanges = 128;
  const std::uint8_t status_read = 0x1B;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kExchanges; ++i) {
      auto reply = vesparo::hid_exchange(link, status_read, {}, 500ms);
      if (!reply) return state.SkipWithError(reply.error().c_str());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    state.SetIterationTime(took.count());
  }
  state.counters["wire_floor_ratio"] = seconds / static_cast<double>(state.iterations()) / 0.256;
  (void)vesparo::disconnect(link);
  pedal->reset();
  fs::remove_all(dir);
}

BENCHMARK(BM_SequentialExchangesAtFullSpeed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
