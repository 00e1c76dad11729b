#pragma once
// What a dispatched command needs around it: the application handle, the link
// state and the task pool, plus a log of the events sent to the page.

#include "answer_log.hpp"
#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/commands/command_table.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/link/link_state.hpp"
#include "support/event_sinks.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::testing {

struct CommandFixture {
  explicit CommandFixture(std::filesystem::path data_dir = {})
      : app([data_dir]() -> Result<std::filesystem::path> { return data_dir; }, events) {}

  // Dispatches `name` with JSON argument text against `table`; false when unknown.
  bool call(const CommandTable& table, std::string name, std::string arguments = "{}") {
    return dispatch_from(
        table, Invocation{std::move(name), JsonText{std::move(arguments)}, answers.responder()},
        context);
  }

  EventLog events;
  AnswerLog answers;
  AppHandle app;
  LinkState state;
  TaskPool tasks;
  CommandContext context{app, state, tasks};
};

}  // namespace vesparo::testing
