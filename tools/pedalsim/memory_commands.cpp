#include "memory_commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <span>

namespace vesparo::pedalsim {

namespace {

std::optional<unsigned> parse_index(std::string_view text, unsigned limit) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size() || value >= limit)
    return std::nullopt;
  return value;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) text += fmt::format("{:02x}", byte);
  return text;
}

}  // namespace

std::optional<std::string> run_memory_command(const PedalState& state,
                                              const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  const std::string& command = words[0];
  const auto argc = words.size() - 1;

  if (command == "edit-buffer") {
    if (argc != 0) return "error: usage: edit-buffer";
    return fmt::format("ok {}", hex(state.edit_buffer));
  }
  if (command == "slot") {
    const auto slot = argc == 1 ? parse_index(words[1], kSlotCount) : std::nullopt;
    if (!slot) return "error: usage: slot N (0-127)";
    const auto& stored = state.slots[*slot];
    return stored.exists ? fmt::format("ok {}", hex(stored.image)) : std::string("ok empty");
  }
  if (command == "banks") {
    if (argc != 0) return "error: usage: banks";
    return fmt::format("ok {} {}", state.current_bank, fmt::join(state.assigns, " "));
  }
  if (command == "param") {
    const auto id = argc == 1 ? parse_index(words[1], kFirstGlobalId + kGlobalCount) : std::nullopt;
    if (!id) return fmt::format("error: usage: param ID (0-{})", kFirstGlobalId + kGlobalCount - 1);
    const auto value =
        *id < kFirstGlobalId ? state.edit_buffer[*id] : state.globals[*id - kFirstGlobalId];
    return fmt::format("ok {}", value);
  }
  return std::nullopt;
}

}  // namespace vesparo::pedalsim
