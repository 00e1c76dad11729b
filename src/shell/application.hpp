#pragma once
// Runs the built application: the window "main" on the embedded page, its
// facilities and the command handler, until the event loop ends.

#include "base/result.hpp"
#include "shell/app_context.hpp"
#include "shell/command_router.hpp"
#include "shell/facility.hpp"
#include "shell/page_channel.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesparo::shell {

// What start-up assembles before the context exists, in the order it adds it.
struct ShellBuilder {
  std::vector<std::unique_ptr<Facility>> facilities;
  CommandHandler command_handler;
  // Where answers and events for the page go; the window attaches to it.
  std::shared_ptr<PageChannel> page_channel;
  EventSink* events = nullptr;
  // The folder under which the web view keeps the page's storage.
  std::function<Result<std::filesystem::path>()> data_dir;
};

struct ApplicationEnd {
  int status = 0;
  // The process facility asked for a restart: start the program again once
  // everything of this run is released.
  bool restart = false;
};

// Runs until the event loop ends; fails with the reason the application could not run.
Result<ApplicationEnd> run_application(int& argc, char** argv, ShellBuilder builder,
                                       AppContext context);

// The program file, read at start: once an installed update has replaced it, the
// running process no longer has a name for it.
Result<std::filesystem::path> own_program_file();

// Starts the program again as a new process with the same arguments and environment.
Result<void> start_again(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments);

}  // namespace vesparo::shell
