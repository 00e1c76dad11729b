// Control commands that answer what the pedal holds, so a test reads what
// reached the pedal from the pedal itself.
#include "control_commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vesparo::pedalsim {

namespace {

// A number below `limit`.
std::optional<unsigned> parse_index(std::string_view text, unsigned limit) {
  // The largest value accepted is limit - 1, so a limit of 128 accepts 0 to 127.
  const auto value = parse_number(text, limit - 1);
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

std::string show_edit_buffer(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("edit-buffer");
  return ok(hex_text(target.state().edit_buffer));
}

std::string show_slot(ControlTarget& target, Arguments arguments) {
  // Exactly one word is accepted. No words, two words or an out-of-range number all answer with
  // usage.
  const auto slot = arguments.size() == 1 ? parse_index(arguments[0], SLOT_COUNT) : std::nullopt;
  if (!slot) return usage("slot N (0-127)");
  const auto& stored = target.state().slots[*slot];
  // An empty slot answers "ok empty" rather than an empty hex string.
  return stored.exists ? ok(hex_text(stored.image)) : ok("empty");
}

std::string show_banks(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("banks");
  const PedalState& state = target.state();
  // The answer is the current bank, followed by every entry of assigns, all separated by blanks.
  return ok(fmt::format("{} {}", state.current_bank, fmt::join(state.assigns, " ")));
}

std::string show_param(ControlTarget& target, Arguments arguments) {
  // IDs below FIRST_GLOBAL_ID index the edit buffer directly, and the next GLOBAL_COUNT IDs index
  // globals, so FIRST_GLOBAL_ID + 2 reads globals[2].
  constexpr unsigned PARAM_IDS = FIRST_GLOBAL_ID + GLOBAL_COUNT;
  const auto id = arguments.size() == 1 ? parse_index(arguments[0], PARAM_IDS) : std::nullopt;
  if (!id) return usage(fmt::format("param ID (0-{})", PARAM_IDS - 1));
  const PedalState& state = target.state();
  const auto value =
      *id < FIRST_GLOBAL_ID ? state.edit_buffer[*id] : state.globals[*id - FIRST_GLOBAL_ID];
  return ok(fmt::format("{}", value));
}

constexpr ControlCommand MEMORY_COMMANDS[] = {
    {"edit-buffer", show_edit_buffer},
    {"slot", show_slot},
    {"banks", show_banks},
    {"param", show_param},
};

}  // namespace

// The table has static storage, so the returned span stays valid.
std::span<const ControlCommand> memory_commands() {
  return MEMORY_COMMANDS;
}

}  // namespace vesparo::pedalsim
