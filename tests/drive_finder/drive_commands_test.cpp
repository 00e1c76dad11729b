// msc_status and msc_eject as commands: the drive lock, and the whole round through
// the headless host with the simulated pedal as a process.

#include "drive_tree.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/commands/command_table.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/drive/drive_lock.hpp"
#include "lib/link/link_state.hpp"
#include "pedalsim/simulator.hpp"
#include "support/event_sinks.hpp"
#include "support/invoke_process.hpp"
#include "support/pedalsim_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

namespace vesparo::testing {
namespace {

using namespace std::chrono_literals;

// Turns a Responder callback into a future holding "ok <json>" or "err <json>". The promise is
// declared before the future, so it already exists when the future's initializer calls get_future.
struct Answer {
  std::promise<std::string> promise;
  std::future<std::string> future = promise.get_future();
  Responder responder{
      [this](bool ok, std::string json) { promise.set_value((ok ? "ok " : "err ") + json); }};
};

// This test holds the drive write lock by hand. It checks that msc_status is still answered while
// the lock is held, and that msc_eject waits until the lock is released.
TEST(DriveCommands, EjectWaitsForTheDriveLockWhileStatusIsAnswered) {
  const fs::path dir = make_temporary_folder("vesparo-drive-lock");
  {
    auto simulator = pedalsim::Simulator::start(dir);
    ASSERT_TRUE(simulator) << simulator.error();
    ::setenv("VESPARO_SIMULATOR", dir.c_str(), 1);
    DiscardingSink events;
    AppHandle app([dir]() -> Result<fs::path> { return dir; }, events);
    LinkState state;
    TaskPool tasks;
    const CommandContext context{app, state, tasks};

    Answer eject;
    Answer status;
    {
      // Both commands are dispatched while the lock is held. The simulator is not in storage mode,
      // so status answers null straight away.
      std::lock_guard writing(drive_write_lock());
      ASSERT_TRUE(
          dispatch_command(Invocation{"msc_eject", JsonText{"{}"}, eject.responder}, context));
      ASSERT_TRUE(
          dispatch_command(Invocation{"msc_status", JsonText{"{}"}, status.responder}, context));
      ASSERT_EQ(status.future.wait_for(10s), std::future_status::ready);
      EXPECT_EQ(status.future.get(), "ok null");
      // 200 ms without an answer is taken as eject blocking on the lock.
      EXPECT_EQ(eject.future.wait_for(200ms), std::future_status::timeout)
          << "answered while a drive write held the lock";
    }
    // Once the lock is released, eject finishes with null because there is no drive to eject.
    ASSERT_EQ(eject.future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(eject.future.get(), "ok null");
    ::unsetenv("VESPARO_SIMULATOR");
  }
  fs::remove_all(dir);
}

TEST(DriveCommands, StorageModeRoundThroughTheHeadlessHost) {
  const fs::path dir = make_temporary_folder("vesparo-storage-round");
  {
    PedalsimProcess pedal(PEDALSIM_PATH, dir);
    ASSERT_TRUE(pedal.ready());
    const std::string socket = (dir / "hid.sock").string();
    // Connect, switch to storage, then status and eject twice, then disconnect, list, reconnect by
    // socket path and read the status.
    const std::vector<std::string> requests = {
        R"({"cmd":"connect"})",
        R"({"cmd":"mode_switch_to_storage"})",
        R"({"cmd":"msc_status"})",
        R"({"cmd":"msc_eject"})",
        R"({"cmd":"msc_status"})",
        R"({"cmd":"msc_eject"})",
        R"({"cmd":"disconnect"})",
        R"({"cmd":"list_hid_devices"})",
        R"({"cmd":"connect","args":{"path":")" + socket + R"("}})",
        R"({"cmd":"status_read"})",
    };
    const HostOutput output =
        run_invoke(VESPARO_INVOKE_PATH, dir, requests, {"--app-data", (dir / "data").string()},
                   {{"VESPARO_SIMULATOR", dir.string()}});
    ASSERT_EQ(output.status, 0);

    std::vector<std::string> answers;
    // Event lines are dropped so that only command answers are compared.
    for (const std::string& line : output.lines)
      if (line.rfind(R"({"event")", 0) != 0) answers.push_back(line);
    const std::string drive = fs::absolute(dir / "drive").lexically_normal().string();
    // In storage mode, the first status reports the drive and the first eject returns its node.
    // The second status and second eject answer null because the drive is gone.
    const std::vector<std::string> expected = {
        R"({"ok":null})",
        R"({"ok":null})",
        R"({"ok":{"bsd":"/dev/sdb1","mount":")" + drive + R"("}})",
        R"({"ok":"/dev/sdb1"})",
        R"({"ok":null})",
        R"({"ok":null})",
        R"({"ok":null})",
        R"({"ok":[{"vendor_id":1155,"product_id":22315,"product":"VESPARO",)"
        R"("manufacturer":"Tornwick","serial_number":null,"path":")" +
            socket + R"("}]})",
        R"({"ok":null})",
    };
    // There is one answer per request, ten in all. The last one, status_read, is checked only by
    // its prefix.
    ASSERT_EQ(answers.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << i;
    EXPECT_EQ(answers.back().rfind(R"({"ok":{"slot":)", 0), 0u) << answers.back();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesparo::testing
