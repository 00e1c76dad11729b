// msc_status and msc_eject as commands: the drive lock, and the whole round through
// the headless host with the simulated pedal as a process.

#include "drive_tree.hpp"
#include "lib/commands/command_table.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/core/app_handle.hpp"
#include "lib/core/event_sink.hpp"
#include "lib/drive/drive_lock.hpp"
#include "lib/link/hid_state.hpp"
#include "pedalsim/simulator.hpp"
#include "support/event_sinks.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

extern char** environ;

namespace vesparo::testing {
namespace {

using namespace std::chrono_literals;

struct Answer {
  std::promise<std::string> promise;
  std::future<std::string> future = promise.get_future();
  Responder responder{
      [this](bool ok, std::string json) { promise.set_value((ok ? "ok " : "err ") + json); }};
};

TEST(DriveCommands, EjectWaitsForTheDriveLockWhileStatusIsAnswered) {
  const fs::path dir = make_temporary_folder("vesparo-drive-lock");
  {
    auto simulator = pedalsim::Simulator::start(dir);
    ASSERT_TRUE(simulator) << simulator.error();
    ::setenv("VESPARO_SIMULATOR", dir.c_str(), 1);
    DiscardingSink events;
    AppHandle app([dir]() -> Result<fs::path> { return dir; }, events);
    HidState state;
    TaskPool tasks;
    const CommandContext context{app, state, tasks};

    Answer eject;
    Answer status;
    {
      std::lock_guard writing(drive_write_lock());
      ASSERT_TRUE(
          dispatch_command(Invocation{"msc_eject", JsonText{"{}"}, eject.responder}, context));
      ASSERT_TRUE(
          dispatch_command(Invocation{"msc_status", JsonText{"{}"}, status.responder}, context));
      ASSERT_EQ(status.future.wait_for(10s), std::future_status::ready);
      EXPECT_EQ(status.future.get(), "ok null");
      EXPECT_EQ(eject.future.wait_for(200ms), std::future_status::timeout)
          << "answered while a drive write held the lock";
    }
    ASSERT_EQ(eject.future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(eject.future.get(), "ok null");
    ::unsetenv("VESPARO_SIMULATOR");
  }
  fs::remove_all(dir);
}

// pedalsim --dir DIR as a child process, ended by its own pid.
class PedalsimProcess {
 public:
  explicit PedalsimProcess(const fs::path& dir) {
    std::string program = PEDALSIM_PATH;
    std::string option = "--dir";
    std::string folder = dir.string();
    char* argv[] = {program.data(), option.data(), folder.data(), nullptr};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // "pedalsim ready on DIR" once the sockets accept.
    FILE* lines = fdopen(out[0], "r");
    char line[1024] = {};
    ready_ = lines != nullptr && fgets(line, sizeof line, lines) != nullptr &&
             std::string(line).rfind("pedalsim ready", 0) == 0;
    if (lines != nullptr) fclose(lines);
  }
  ~PedalsimProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(DriveCommands, StorageModeRoundThroughTheHeadlessHost) {
  const fs::path dir = make_temporary_folder("vesparo-storage-round");
  {
    PedalsimProcess pedal(dir);
    ASSERT_TRUE(pedal.ready());
    const std::string socket = (dir / "hid.sock").string();
    {
      std::ofstream in(dir / "in.txt");
      for (const std::string& line : {
               std::string(R"({"cmd":"connect"})"),
               std::string(R"({"cmd":"mode_switch_to_storage"})"),
               std::string(R"({"cmd":"msc_status"})"),
               std::string(R"({"cmd":"msc_eject"})"),
               std::string(R"({"cmd":"msc_status"})"),
               std::string(R"({"cmd":"msc_eject"})"),
               std::string(R"({"cmd":"disconnect"})"),
               std::string(R"({"cmd":"list_hid_devices"})"),
               R"({"cmd":"connect","args":{"path":")" + socket + R"("}})",
               std::string(R"({"cmd":"status_read"})"),
           })
        in << line << "\n";
    }
    const std::string command = "VESPARO_SIMULATOR='" + dir.string() + "' '" + VESPARO_INVOKE_PATH +
                                "' --app-data '" + (dir / "data").string() + "' < '" +
                                (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<std::string> answers;
    std::ifstream out(dir / "out.txt");
    for (std::string line; std::getline(out, line);)
      if (line.rfind(R"({"event")", 0) != 0) answers.push_back(line);
    const std::string drive = fs::absolute(dir / "drive").lexically_normal().string();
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
    ASSERT_EQ(answers.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << i;
    EXPECT_EQ(answers.back().rfind(R"({"ok":{"slot":)", 0), 0u) << answers.back();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesparo::testing
