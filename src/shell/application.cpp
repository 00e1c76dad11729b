/*
 * Runs the desktop shell around one web view and reports how it ended. run_application prepares
 * the web storage folder, creates the Qt application, starts every facility with the context, and
 * sends page commands from the bridge through a CommandRouter checked against the permission set.
 * It then builds the profile, page scheme handler, main window, optional event filters and
 * handover listener, runs the event loop, and tears them down in order. The process facility's
 * exit and restart requests end the loop through ProcessRequests; a restart is reported to the
 * caller, which can relaunch the program with own_program_file and start_again.
 */
#include "shell/application.hpp"

#include "shell/bridge.hpp"
#include "shell/facilities.hpp"
#include "shell/file_drop_filter.hpp"
#include "shell/main_window.hpp"
#include "shell/page_scheme.hpp"
#include "shell/quit_on_signals.hpp"
#include "shell/window_handover.hpp"
#include "shell/zoom_guard.hpp"

#include <QApplication>
#include <QMetaObject>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <fmt/std.h>

#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

// The process environment, handed unchanged to the spawned program.
extern char** environ;

namespace vesparo::shell {

namespace {

// The process facility's requests, carried out once the event loop has ended.
class ProcessRequests final : public ProcessControl {
 public:
  void exit(int code) override {
    // Queued onto the event loop, so the exit happens after the facility's current call has
    // returned instead of inside it.
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  }
  void restart() override {
    restart_ = true;
    // A restart ends the loop with status 0; run_application reports the flag.
    exit(0);
  }

  bool restart_requested() const { return restart_; }

 private:
  bool restart_ = false;
};

// Returns the first facility whose dynamic type is T, or nullptr when none is.
template <typename T>
T* find_facility(const std::vector<std::unique_ptr<Facility>>& facilities) {
  for (const auto& facility : facilities) {
    if (auto* found = dynamic_cast<T*>(facility.get())) return found;
  }
  return nullptr;
}

}  // namespace

Result<ApplicationEnd> run_application(int& argc, char** argv, ShellBuilder builder,
                                       AppContext context) {
  auto data_dir = builder.data_dir();
  if (!data_dir) return fail("app data dir: {}", data_dir.error());
  const auto storage = *data_dir / "webview";
  std::error_code error;
  // An already existing folder is not an error.
  std::filesystem::create_directories(storage, error);
  if (error) return fail("create {} failed: {}", storage, error.message());

  register_page_scheme();
  // Qt needs this attribute set before the application object is constructed.
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(context.config.identifier));
  QApplication::setApplicationDisplayName(QString::fromStdString(context.config.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(context.config.version));
  // Lets the desktop match the window to the installed desktop entry and icon.
  QGuiApplication::setDesktopFileName(QString::fromStdString(context.config.identifier));
  QuitOnSignals quit_on_signals;

  ProcessRequests process;
  // Put first, so the AppFacility starts before the builder's facilities and comes first in the
  // router's list.
  builder.facilities.insert(builder.facilities.begin(), std::make_unique<AppFacility>());
  std::vector<Facility*> facilities;
  for (const auto& facility : builder.facilities) {
    facility->start(FacilityEnvironment{context, process});
    facilities.push_back(facility.get());
  }
  CommandRouter router(context.permissions, facilities, builder.command_handler);

  int status = 0;
  {
    // A named profile keeps its storage on disk, so the page's local storage
    // survives restarts.
    auto* profile = new QWebEngineProfile(QStringLiteral("vesparo"));
    profile->setPersistentStoragePath(QString::fromStdString(storage.string()));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    auto* scheme_handler = new PageSchemeHandler(context.files, profile);
    profile->installUrlSchemeHandler(PAGE_SCHEME, scheme_handler);

    auto channel = builder.page_channel;
    Bridge bridge(
        [&router](std::string name, std::string args, Reply reply) {
          router.route(std::move(name), std::move(args), std::move(reply));
        },
        [channel](double id, bool ok, std::string json) {
          channel->post_reply(id, ok, std::move(json));
        });
    channel->attach(&bridge);

    OpenerFacility* opener = find_facility<OpenerFacility>(builder.facilities);
    // The opener may be null when no OpenerFacility was supplied; links the window passes on are
    // then ignored.
    auto* window = new MainWindow(context, profile, &bridge, [opener](const QUrl& url) {
      if (opener != nullptr) opener->open(url.toString().toStdString());
    });
    FileDropFilter drops(window->view(), *builder.events);
    // Each filter is installed only when its setting asks for it; removing a filter that was never
    // installed is ignored by Qt, so the removals below need no checks.
    if (context.main_window.drag_drop_enabled) application.installEventFilter(&drops);
    ZoomGuard zoom_guard(window->view());
    if (!context.main_window.zoom_hotkeys_enabled) application.installEventFilter(&zoom_guard);

    HandoverListener handover(*data_dir, window);

    if (context.main_window.maximized) {
      window->showMaximized();
    } else {
      window->show();
    }
    // Blocks until an exit request or quit_on_signals ends the loop.
    status = QApplication::exec();

    application.removeEventFilter(&drops);
    application.removeEventFilter(&zoom_guard);
    // Detached while the bridge still exists, since the bridge is destroyed at the end of this
    // block.
    channel->detach();
    // The window, whose view uses the profile, is deleted before the profile.
    delete window;
    delete profile;
  }
  // After a restart request the status is reported as 0 whatever the loop returned.
  return ApplicationEnd{process.restart_requested() ? 0 : status, process.restart_requested()};
}

Result<std::filesystem::path> own_program_file() {
  std::error_code error;
  // On Linux /proc/self/exe links to the running executable.
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("reading the program's own path failed: {}", error.message());
  return program;
}

Result<void> start_again(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // posix_spawn takes non-const pointers; the list must end with a null entry, and the first
  // argument becomes the new program's argv[0].
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int status = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself instead of setting errno; the child is not waited
  // for.
  if (status != 0) return fail("restart failed: {}", std::strerror(status));
  return {};
}

}  // namespace vesparo::shell
