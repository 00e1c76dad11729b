#pragma once
// Runs the built application: the window "main" on the embedded page, its
// facilities and the command handler, until the event loop ends.

#include "lib/core/result.hpp"
#include "shell/app_context.hpp"
#include "shell/command_router.hpp"
#include "shell/facility.hpp"
#include "shell/page_channel.hpp"

#include <filesystem>
#include <functional>
#include <memory>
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

// Returns the exit status for the process once the event loop has ended, or the
// reason the application could not run.
Result<int> run_application(int& argc, char** argv, ShellBuilder builder, AppContext context);

}  // namespace vesparo::shell
