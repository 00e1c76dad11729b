// Fuzz target of the dispatcher's argument decoding, for every command: the first byte
// picks the command, the rest is the argument text the page would send. Only the
// parameters are taken; no command body runs. Every call must be answered once, with
// JSON, and a refusal must say why.

#include "lib/app/app_handle.hpp"
#include "lib/app/event_sink.hpp"
#include "lib/commands/command_table.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/link/link_state.hpp"
#include "support/event_sinks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Context {
  vesparo::testing::DiscardingSink events;
  vesparo::AppHandle app{[] { return std::filesystem::path("/nonexistent"); }, events};
  vesparo::LinkState state;
  vesparo::TaskPool tasks{1};
  vesparo::CommandContext commands{app, state, tasks};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Context* context = new Context();
  const auto& rows = vesparo::command_table().rows();
  if (size == 0) return 0;
  const vesparo::CommandRow& row = rows[data[0] % rows.size()];

  int answers = 0;
  bool ok = false;
  std::string json_text;
  vesparo::Responder responder([&](bool answered_ok, std::string text) {
    ++answers;
    ok = answered_ok;
    json_text = std::move(text);
  });
  vesparo::Invocation invocation{
      row.name, vesparo::JsonText{std::string(reinterpret_cast<const char*>(data) + 1, size - 1)},
      responder};
  row.take_only(invocation, context->commands);

  require(answers == 1);
  const auto answer = nlohmann::json::parse(json_text, nullptr, false);
  require(!answer.is_discarded());
  if (ok) {
    require(answer.is_null());
  } else {
    require(answer.is_string() && !answer.get<std::string>().empty());
  }
  return 0;
}
