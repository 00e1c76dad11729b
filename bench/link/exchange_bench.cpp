// 128 single-report requests one after another against the simulated pedal paced at USB
// full-speed (one 64-byte report per millisecond each way). Each exchange needs at least one
// report out and one back, so 128 exchanges cannot take less than 256 ms on the wire;
// `wire_floor_ratio` is the measured time over that floor.

#include "lib/app/app_handle.hpp"
#include "lib/commands/dispatch.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/link/connection.hpp"
#include "lib/link/exchange.hpp"
#include "lib/link/socket_transport.hpp"
#include "pedalsim/simulator.hpp"

#include "support/child_process.hpp"
#include "support/event_sinks.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void BM_SequentialExchangesAtFullSpeed(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  // mkdtemp rewrites the six X's of the pattern in place, so it needs the writable buffer of
  // `pattern`, and `dir` then takes the finished name; on failure the benchmark is skipped before
  // anything was started.
  if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  vesparo::pedalsim::SimulatorOptions options;
  // The 256 ms floor used for `wire_floor_ratio` below assumes this pacing; an unpaced simulator
  // would let the ratio drop below 1.
  options.pace_full_speed = true;
  auto pedal = vesparo::pedalsim::Simulator::start(dir, options);
  if (!pedal) return state.SkipWithError(pedal.error().c_str());

  vesparo::testing::DiscardingSink sink;
  // The data-folder provider always returns a failure, so nothing in this benchmark is handed an
  // app data folder.
  const vesparo::AppHandle app(
      []() -> vesparo::Result<fs::path> { return vesparo::fail("no data dir"); }, sink);
  vesparo::LinkState link;
  // The one transport is shared: connect gets both its socket path and the transport object
  // itself.
  auto transport = std::make_shared<vesparo::SocketTransport>(dir);
  if (auto connected = vesparo::connect(app, link, transport->socket_path(), transport); !connected)
    return state.SkipWithError(connected.error().c_str());

  constexpr int EXCHANGES = 128;
  // The same request byte with an empty payload is sent on every exchange.
  const std::uint8_t status_read = 0x1B;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < EXCHANGES; ++i) {
      // hid_exchange hands back the reply itself, so each exchange is over before the next is
      // sent; the first failed reply ends the benchmark with its error text.
      auto reply = vesparo::hid_exchange(link, status_read, {}, 500ms);
      if (!reply) return state.SkipWithError(reply.error().c_str());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    state.SetIterationTime(took.count());
  }
  // Mean seconds per iteration over 0.256 s (128 exchanges × 2 reports × 1 ms); for example 10
  // iterations taking 3.2 s in all give 0.32 / 0.256 = 1.25, a quarter above the wire floor.
  state.counters["wire_floor_ratio"] = seconds / static_cast<double>(state.iterations()) / 0.256;
  (void)vesparo::disconnect(link);
  pedal->reset();
  fs::remove_all(dir);
}

BENCHMARK(BM_SequentialExchangesAtFullSpeed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same 128 paced exchanges as preset name reads ("preset_meta_read") through the command
// surface: in this process through the dispatcher, and through vesparo-invoke as a process of
// its own, one request line after the other. Both against one simulated pedal, in one run.
constexpr int NAME_READS = 128;

// Slot is i % 128, so with NAME_READS at 128 each slot 0 to 127 is read once per iteration; i = 5
// gives {"cmd":"preset_meta_read","args":{"slot":5}}.
std::string name_read_line(int i) {
  return R"({"cmd":"preset_meta_read","args":{"slot":)" + std::to_string(i % 128) + "}}";
}

void BM_NameReadsThroughTheDispatcher(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  vesparo::pedalsim::SimulatorOptions options;
  options.pace_full_speed = true;
  auto pedal = vesparo::pedalsim::Simulator::start(dir, options);
  if (!pedal) return state.SkipWithError(pedal.error().c_str());
  ::setenv("VESPARO_SIMULATOR", dir.c_str(), 1);

  vesparo::testing::DiscardingSink sink;
  vesparo::AppHandle app([dir]() -> vesparo::Result<fs::path> { return dir; }, sink);
  vesparo::LinkState link;
  vesparo::TaskPool tasks;
  const vesparo::CommandContext context{app, link, tasks};
  // Turns the dispatcher's answer through a Responder into a blocking call: the responder sets the
  // promise and future.get() waits for it, so each request is answered before the next goes out;
  // only the ok flag is kept, the answer text is dropped.
  auto call = [&](const std::string& name, const std::string& args) {
    std::promise<bool> answered;
    vesparo::Responder responder([&](bool ok, std::string) { answered.set_value(ok); });
    auto future = answered.get_future();
    vesparo::dispatch_command(vesparo::Invocation{name, vesparo::JsonText{args}, responder},
                              context);
    return future.get();
  };
  // Unlike name_read_line, the dispatcher takes the command name and its args object apart, so
  // only the args JSON is passed here.
  if (!call("connect", R"({"path":null})")) return state.SkipWithError("connect failed");

  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < NAME_READS; ++i) {
      if (!call("preset_meta_read", "{\"slot\":" + std::to_string(i % 128) + "}"))
        return state.SkipWithError("name read failed");
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    state.SetIterationTime(took.count());
  }
  state.counters["wire_floor_ratio"] = seconds / static_cast<double>(state.iterations()) / 0.256;
  call("disconnect", "{}");
  ::unsetenv("VESPARO_SIMULATOR");
  pedal->reset();
  fs::remove_all(dir);
}

// Runs vesparo-invoke as a child with a piped stdin, the simulator folder in its environment and
// the same folder as app data; `call` writes one request line and reads one answer line, counting
// it good only when the answer starts with {"ok", so a missing line or an error answer both fail.
void BM_NameReadsThroughInvoke(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vesparo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  vesparo::pedalsim::SimulatorOptions options;
  options.pace_full_speed = true;
  auto pedal = vesparo::pedalsim::Simulator::start(dir, options);
  if (!pedal) return state.SkipWithError(pedal.error().c_str());

  vesparo::testing::ChildOptions host_options;
  host_options.input = vesparo::testing::Stream::piped();
  host_options.environment = {{"VESPARO_SIMULATOR", dir.string()}};
  vesparo::testing::ChildProcess host({VESPARO_INVOKE_PATH, "--app-data=" + dir.string()},
                                      std::move(host_options));
  if (!host.started()) return state.SkipWithError("vesparo-invoke did not start");
  auto call = [&](const std::string& line) {
    if (!host.write_input(line + "\n")) return false;
    const auto answer = host.read_line();
    return answer && answer->starts_with(R"({"ok")");
  };

  // Connect runs once before the timed loop; a failure there is reported on the first iteration,
  // which then leaves the loop.
  bool connected = call(R"({"cmd":"connect","args":{"path":null}})");
  double seconds = 0;
  for (auto _ : state) {
    if (!connected) {
      state.SkipWithError("connect failed");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    bool failed = false;
    // Stops at the first failed read, so a failed iteration's partial time is never recorded.
    for (int i = 0; i < NAME_READS && !failed; ++i) failed = !call(name_read_line(i));
    if (failed) {
      state.SkipWithError("name read failed");
      break;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    state.SetIterationTime(took.count());
  }
  // Keeps a run with no counted iterations from dividing by zero.
  if (state.iterations() > 0) {
    state.counters["wire_floor_ratio"] = seconds / static_cast<double>(state.iterations()) / 0.256;
  }
  // Waits for vesparo-invoke to exit before the simulator and its folder are taken down.
  host.wait();
  pedal->reset();
  fs::remove_all(dir);
}

BENCHMARK(BM_NameReadsThroughTheDispatcher)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_NameReadsThroughInvoke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
