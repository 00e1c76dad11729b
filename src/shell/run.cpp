#include "shell/run.hpp"

#include "lib/app/app_handle.hpp"
#include "lib/commands/command_thread.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/library/data_folder_lock.hpp"
#include "lib/library/downloads.hpp"
#include "lib/library/leftover_files.hpp"
#include "lib/link/link_state.hpp"
#include "lib/local/dropped_files.hpp"
#include "lib/local/trial_conversions.hpp"
#include "platform/folders.hpp"
#include "shell/app_context.hpp"
#include "shell/application.hpp"
#include "shell/context_thread.hpp"
#include "shell/facilities.hpp"
#include "shell/page_channel.hpp"
#include "shell/start_notices.hpp"
#include "shell/updater/update_folder.hpp"
#include "shell/window_handover.hpp"

#include <QString>
#include <QtGlobal>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesparo::shell {

namespace {

[[noreturn]] void fatal(std::string_view text) {
  fmt::print(stderr, "vesparo-librarian: {}\n", text);
  std::fflush(stderr);
  std::exit(FATAL_EXIT_STATUS);
}

// Qt says what keeps the window from existing at all (no display, no platform
// plugin) as a fatal message and then aborts; end the way every failure to run does.
QtMessageHandler qt_messages = nullptr;
// While a second start makes its notices' window: what the start has to say. A display
// that is named but cannot be reached ends the toolkit there, and the user learns why
// the start ends, not what the toolkit missed.
std::string start_refusal;

void on_qt_message(QtMsgType type, const QMessageLogContext& where, const QString& text) {
  if (type != QtFatalMsg) {
    if (qt_messages != nullptr) qt_messages(type, where, text);
    return;
  }
  if (!start_refusal.empty()) {
    fmt::print(stderr, "vesparo-librarian: {}; no window could be shown to say so\n",
               start_refusal);
    std::fflush(stderr);
    std::_Exit(FATAL_EXIT_STATUS);
  }
  fmt::print(stderr, "vesparo-librarian: error while running the application: {}\n",
             text.toStdString());
  std::fflush(stderr);
  std::_Exit(FATAL_EXIT_STATUS);
}

// What the back end keeps for the whole process: the I/O thread of a live
// connection may still emit while the process ends, so none of it is destroyed.
struct Backend {
  std::shared_ptr<PageChannel> channel = std::make_shared<PageChannel>();
  PageEvents events{channel};
  AppHandle app{[] { return platform::application_data_dir(); }, events};
  LinkState state;
};

// While another program holds the data folder: the running window is asked first, with
// no window of this start's own, so that a start with any display, or none, can hand
// over. Only when a notice is due (the wait goes on, or ends in a refusal) is it said on
// standard error and, where a person can see one, in a window, for a user who started
// the program from the desktop.
Handover wait_for_running_program(int argc, char** argv, const std::filesystem::path& data_dir,
                                  const std::string& refusal, std::chrono::milliseconds bound) {
  const auto started = std::chrono::steady_clock::now();
  HandoverBegun begun = begin_hand_over(data_dir, bound);
  const bool decided =
      begun.outcome && (begun.outcome->window_came_forward || begun.outcome->folder);
  if (decided) return std::move(*begun.outcome);
  start_refusal = refusal;
  StartNotices notices(argc, argv, QString::fromStdString(generated_app_config().product_name));
  start_refusal.clear();
  Handover handover;
  if (begun.outcome) {
    handover = std::move(*begun.outcome);
  } else {
    notices.waiting(begun.waiting);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    handover = hand_over_to_running_window(data_dir, std::max(bound - spent, bound.zero()));
    notices.wait_over();
  }
  if (!handover.window_came_forward && !handover.folder) notices.refused(handover.folder.error());
  return handover;
}

// The one program on the data folder for the whole run. A second start hands over to
// the running window and ends here, or starts after all when that program has ended
// meanwhile.
platform::ProcessLock hold_data_folder(int argc, char** argv, std::chrono::milliseconds bound) {
  auto data_dir = platform::application_data_dir();
  if (!data_dir) return {};
  Result<platform::ProcessLock> lock = lock_data_folder(*data_dir);
  if (lock) return std::move(lock).value();
  Handover handover = wait_for_running_program(argc, argv, *data_dir, lock.error(), bound);
  if (handover.window_came_forward) {
    fmt::print(stderr, "vesparo-librarian: {}; its window was brought to the front\n",
               lock.error());
    std::exit(0);
  }
  // The refusal has been said.
  if (!handover.folder) std::exit(FATAL_EXIT_STATUS);
  return std::move(handover.folder).value();
}

// The leftovers of an interrupted run: half-written library files and downloads, and
// update packages. While this program holds the data folder, the library's are its own
// and go at once.
void remove_leftovers() {
  if (auto data_dir = platform::application_data_dir()) {
    remove_leftover_files(*data_dir / "library", leftover_min_age());
  }
  remove_leftover_downloads();
  remove_leftover_update_folders();
}

// The facilities in their order (opener, self-update, process) and the back end's
// page channel and events, still without a connection.
ShellBuilder make_builder(Backend& backend, UpdaterSetup updater) {
  ShellBuilder builder;
  builder.facilities.push_back(std::make_unique<OpenerFacility>());
  builder.facilities.push_back(
      std::make_unique<UpdaterFacility>(backend.events, std::move(updater)));
  builder.facilities.push_back(std::make_unique<ProcessFacility>());
  builder.page_channel = backend.channel;
  builder.events = &backend.events;
  builder.data_dir = [] { return platform::application_data_dir(); };
  return builder;
}

// Every application command goes to the one handler. The window's thread only hands a
// call over: short commands run on the command thread, long ones in the pool, so the
// pedal never holds the window.
void route_commands(ShellBuilder& builder, std::optional<CommandThread>& commands) {
  builder.command_handler = [&commands](std::string name, std::string args, Reply reply) {
    return commands->dispatch(
        Invocation{std::move(name), JsonText{std::move(args)}, Responder(std::move(reply))});
  };
}

// The application context, built on a thread of its own with the page's files.
AppContext build_context() {
  EmbeddedFiles files = generated_page_files();
  std::optional<AppContext> context;
  auto started = run_on_own_thread("app-context", CONTEXT_STACK_SIZE, [&] {
    auto built = build_app_context(generated_app_config(), std::move(files));
    if (built) {
      context = std::move(*built);
    } else {
      fmt::print(stderr, "vesparo-librarian: thread 'app-context' failed: {}\n", built.error());
    }
  });
  if (!started) fatal(started.error());
  if (!context) fatal(CONTEXT_FAILED_TEXT);
  return std::move(*context);
}

// The window and its event loop, on this thread.
ApplicationEnd run_window(int& argc, char** argv, ShellBuilder builder, AppContext context) {
  auto ended = run_application(argc, argv, std::move(builder), std::move(context));
  if (!ended) fatal(fmt::format("error while running the application: {}", ended.error()));
  return *ended;
}

}  // namespace

int run(int argc, char** argv) {
  return run(argc, argv, HANDOVER_BOUND);
}

int run(int argc, char** argv, std::chrono::milliseconds handover_bound) {
  return run(argc, argv,
             UpdaterSetup{.installer = make_system_package_installer(),
                          .limits = {},
                          .endpoints = {},
                          .check_limits = {}},
             handover_bound);
}

int run(int argc, char** argv, UpdaterSetup updater, std::chrono::milliseconds handover_bound) {
  // A window that cannot exist at all, the main one or a second start's notice, ends the
  // way every failure to run does.
  qt_messages = qInstallMessageHandler(on_qt_message);
  // What a restart needs, kept before an update can replace the program file and
  // before the window's toolkit takes its own options out of argv.
  const auto program_file = own_program_file();
  const std::vector<std::string> arguments(argv, argv + argc);

  // The page's events leave through the back end's sink, the updater's progress too.
  auto* backend = new Backend();
  platform::ProcessLock data_folder = hold_data_folder(argc, argv, handover_bound);
  remove_leftovers();
  ShellBuilder builder = make_builder(*backend, std::move(updater));

  // Both are joined once the window is gone, so a command in progress (a drive write)
  // finishes before the process ends or starts again; the local listings, which have
  // nothing to keep, are stopped first and not waited for, and a dropped file's copy
  // stops at its next piece, leaving nothing.
  std::optional<TaskPool> tasks(std::in_place);
  const CommandContext command_context{backend->app, backend->state, *tasks};
  std::optional<CommandThread> commands(std::in_place, command_context);
  route_commands(builder, commands);

  AppContext context = build_context();
  const ApplicationEnd ended = run_window(argc, argv, std::move(builder), std::move(context));
  stop_trial_conversions();
  stop_dropped_file_copies();
  commands.reset();
  tasks.reset();
  if (ended.restart) {
    // The next run takes the data folder over.
    data_folder = platform::ProcessLock();
    if (!program_file) fatal(fmt::format("restart failed: {}", program_file.error()));
    if (auto started = start_again(*program_file, arguments); !started) fatal(started.error());
  }
  return ended.status;
}

}  // namespace vesparo::shell
