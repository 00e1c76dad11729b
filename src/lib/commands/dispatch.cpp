#include "lib/commands/dispatch.hpp"

#include "lib/commands/command_table.hpp"
#include "lib/commands/task_pool.hpp"

#include <exception>

namespace vesparo {

namespace {

// Whatever a body throws still answers the call, so no page call waits forever.
void run_answering(const std::function<void(Invocation&, const CommandContext&)>& run,
                   Invocation& invocation, const CommandContext& context) {
  try {
    run(invocation, context);
  } catch (const std::exception& error) {
    invocation.responder.reject(
        fmt::format("command {} failed: {}", invocation.name, error.what()));
  } catch (...) {
    invocation.responder.reject(fmt::format("command {} failed", invocation.name));
  }
}

}  // namespace

bool dispatch_from(const CommandTable& table, Invocation invocation,
                   const CommandContext& context) {
  const CommandRow* row = table.find(invocation.name);
  if (row == nullptr) return false;

  if (row->runs == Runs::on_caller) {
    std::lock_guard lock(table.short_command_lock());
    run_answering(row->run, invocation, context);
    return true;
  }
  // The task owns its own copy of the row's run, so it does not depend on the
  // table outliving it; nothing of the arguments is looked at before it runs.
  context.tasks.submit([run = row->run, invocation = std::move(invocation), context]() mutable {
    run_answering(run, invocation, context);
  });
  return true;
}

bool dispatch_command(Invocation invocation, const CommandContext& context) {
  return dispatch_from(command_table(), std::move(invocation), context);
}

}  // namespace vesparo
