// Control commands that change what the pedal's slots hold, so a test can give a
// slot an awkward name or empty it.
#include "control_commands.hpp"

#include <algorithm>
#include <charconv>

namespace vesparo::pedalsim {

namespace {

// A decimal slot number.
std::optional<std::size_t> parse_slot(std::string_view text) {
  // Accepts only a plain decimal number that fills the whole text and is below SLOT_COUNT, so
  // "5x", "-1", "+5", an empty string and "128" all give nullopt.
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value >= SLOT_COUNT)
    return std::nullopt;
  return value;
}

// Needs exactly two arguments; otherwise both parses are skipped and the usage text is answered.
// The whole name field is zeroed before the copy, so a 3-byte name leaves every later name byte
// zero, and an empty HEX clears the name. Naming also brings an erased slot back.
std::string name_slot(ControlTarget& target, Arguments arguments) {
  const bool two = arguments.size() == 2;
  const auto slot = two ? parse_slot(arguments[0]) : std::nullopt;
  const auto bytes = two ? parse_hex(arguments[1]) : std::nullopt;
  if (!slot || !bytes || bytes->size() > NAME_SIZE)
    return usage("slot-name N HEX (0-127, at most 40 bytes)");
  Slot& stored = target.state().slots[*slot];
  std::fill_n(stored.image.begin() + NAME_OFFSET, NAME_SIZE, 0);
  std::copy(bytes->begin(), bytes->end(), stored.image.begin() + NAME_OFFSET);
  stored.exists = true;
  return ok();
}

// Only the exists flag is cleared and the image bytes stay, so a later slot-name revives the old
// image under the new name.
std::string erase_slot(ControlTarget& target, Arguments arguments) {
  const auto slot = arguments.size() == 1 ? parse_slot(arguments[0]) : std::nullopt;
  if (!slot) return usage("slot-erase N (0-127)");
  target.state().slots[*slot].exists = false;
  return ok();
}

// The command words that slot_commands() exposes, each with its handler.
constexpr ControlCommand SLOT_COMMANDS[] = {
    {"slot-name", name_slot},
    {"slot-erase", erase_slot},
};

}  // namespace

std::span<const ControlCommand> slot_commands() {
  return SLOT_COMMANDS;
}

}  // namespace vesparo::pedalsim
