#pragma once
// The one handler behind every command the page invokes.

#include "lib/app/app_handle.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesparo {

class LinkState;
class TaskPool;

// Answers one pending call of the page, exactly once: later answers are dropped.
class Responder {
 public:
  // ok = true: json_text is the result's JSON; ok = false: json_text is a JSON string.
  using Sink = std::function<void(bool ok, std::string json_text)>;

  explicit Responder(Sink sink);
  void resolve(const nlohmann::ordered_json& value);
  void reject(std::string_view text);
  bool answered() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The arguments as the page sent them: JSON text (parsed by the dispatcher, so a
// member given twice can be refused) or a raw byte payload.
struct JsonText {
  std::string text;
};
using RawPayload = std::vector<std::uint8_t>;
using Arguments = std::variant<JsonText, RawPayload>;

struct Invocation {
  std::string name;
  Arguments arguments;
  Responder responder;
};

struct CommandContext {
  AppHandle& app;
  LinkState& state;
  TaskPool& tasks;
};

// True for every known command name: the call has been answered, or handed to a
// task that will answer it. False for any other name; the caller then rejects with
// "Command {} not found".
bool dispatch_command(Invocation invocation, const CommandContext& context);

}  // namespace vesparo
