// vesparo-invoke: the real command dispatcher without a window, for development
// and tests. One JSON request per input line; one output line per answer,
// {"ok": VALUE} or {"err": TEXT}, and one per event, {"event": NAME, "payload":
// VALUE}, in the order they happen. Each request is answered before the next line
// is read, so answers come in the order of the requests; with --overlap every line is
// handed on as it is read, as the window hands on the page's calls, and each answer
// names its request's line.

#include "end_on_signals.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/commands/command_thread.hpp"
#include "lib/commands/request_size.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/library/data_folder_lock.hpp"
#include "lib/library/leftover_files.hpp"
#include "lib/link/link_state.hpp"
#include "lib/local/dropped_files.hpp"
#include "lib/local/trial_conversions.hpp"
#include "output_lines.hpp"
#include "platform/folders.hpp"
#include "request_line.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr const char* USAGE =
    "usage: vesparo-invoke [--app-data DIR] [--overlap]\n"
    "  Reads one request per line from standard input, {\"cmd\": NAME, \"args\": {...}},\n"
    "  and writes {\"ok\": VALUE} or {\"err\": TEXT} per request and\n"
    "  {\"event\": NAME, \"payload\": VALUE} per event. DIR is the application-data\n"
    "  folder itself (the library is DIR/library); without it the user's own is used.\n"
    "  --overlap hands each request on as it is read, without waiting for the answers\n"
    "  before it; answers then come as they are ready, each {\"ok\": VALUE, \"line\": N}\n"
    "  or {\"err\": TEXT, \"line\": N} with the request's line number (from 1).\n"
    "  VESPARO_SIMULATOR=<dir> talks to a simulated pedal.\n";

struct Options {
  std::optional<std::filesystem::path> app_data;
  bool overlap = false;
};

// Requests handed on and not answered yet; the host ends only when none is left.
class Unanswered {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void answer() {
    // Told under the lock: the host may end, and this object go, once the count is 0.
    std::lock_guard lock(mutex_);
    --count_;
    none_left_.notify_all();
  }
  void wait_for_none() {
    std::unique_lock lock(mutex_);
    none_left_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_left_;
  std::size_t count_ = 0;
};

std::optional<Options> read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--app-data" && i + 1 < argc) {
      options.app_data = std::filesystem::absolute(argv[++i]);
    } else if (option.rfind("--app-data=", 0) == 0 && option.size() > 11) {
      options.app_data = std::filesystem::absolute(option.substr(11));
    } else if (option == "--overlap") {
      options.overlap = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vesparo;
  auto options = read_options(argc, argv);
  if (!options) {
    std::fputs(USAGE, stderr);
    return 2;
  }

  // One program per data folder, as with the window: a second start says so and ends.
  const auto data_dir = options->app_data ? Result<std::filesystem::path>(*options->app_data)
                                          : platform::application_data_dir();
  platform::ProcessLock data_folder;
  if (data_dir) {
    auto lock = lock_data_folder(*data_dir);
    if (!lock) {
      fmt::print(stderr, "vesparo-invoke: {}\n", lock.error());
      return 1;
    }
    data_folder = std::move(lock).value();
    remove_leftover_files(*data_dir / "library", leftover_min_age());
  }

  // Set before any thread starts. Never destroyed: a signal may still come while main
  // returns.
  Unanswered& unanswered = *new Unanswered;
  invoke::end_on_signals([&unanswered] {
    stop_trial_conversions();
    stop_dropped_file_copies();
    unanswered.wait_for_none();
    std::fflush(stdout);
    std::_Exit(0);
  });

  invoke::OutputLines out(stdout);
  invoke::EventLines events(out);
  AppHandle app(
      [app_data = options->app_data]() -> Result<std::filesystem::path> {
        if (app_data) return *app_data;
        return platform::application_data_dir();
      },
      events);
  LinkState state;
  TaskPool tasks;
  const CommandContext context{app, state, tasks};
  // The window's road: short commands on the command thread, long ones in the pool.
  CommandThread commands(context);

  std::string line;
  std::size_t line_number = 0;
  while (auto length = invoke::read_bounded_line(std::cin, REQUEST_MAX_BYTES, line)) {
    ++line_number;
    auto size = check_request_size(*length);
    if (size && line.find_first_not_of(" \t\r") == std::string::npos) continue;

    unanswered.add();
    const std::string line_member =
        options->overlap ? fmt::format(R"(,"line":{})", line_number) : std::string();
    Responder responder([&out, &unanswered, line_member](bool ok, std::string json_text) {
      out.write(fmt::format(R"({{"{}":{}{}}})", ok ? "ok" : "err", json_text, line_member));
      unanswered.answer();
    });
    auto request =
        size ? invoke::read_request_line(line) : Result<invoke::RequestLine>(size.failure());
    if (!request) {
      responder.reject(request.error());
    } else if (!commands.dispatch(
                   Invocation{request->command, JsonText{request->arguments}, responder})) {
      responder.reject(fmt::format("Command {} not found", request->command));
    }
    if (!options->overlap) unanswered.wait_for_none();
  }
  unanswered.wait_for_none();
  return 0;
}
