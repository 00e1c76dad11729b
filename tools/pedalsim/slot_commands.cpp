#include "slot_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace vesparo::pedalsim {

namespace {

std::optional<std::size_t> parse_slot(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value >= kSlotCount)
    return std::nullopt;
  return value;
}

std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc{} || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

}  // namespace

std::optional<std::string> run_slot_command(PedalState& state,
                                            const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  const std::string& command = words[0];
  const auto argc = words.size() - 1;

  if (command == "slot-name") {
    const auto slot = argc == 2 ? parse_slot(words[1]) : std::nullopt;
    const auto bytes = argc == 2 ? parse_hex(words[2]) : std::nullopt;
    if (!slot || !bytes || bytes->size() > kNameSize)
      return "error: usage: slot-name N HEX (0-127, at most 40 bytes)";
    Image& image = state.slots[*slot].image;
    std::fill_n(image.begin() + kNameOffset, kNameSize, 0);
    std::copy(bytes->begin(), bytes->end(), image.begin() + kNameOffset);
    state.slots[*slot].exists = true;
    return "ok";
  }
  if (command == "slot-erase") {
    const auto slot = argc == 1 ? parse_slot(words[1]) : std::nullopt;
    if (!slot) return "error: usage: slot-erase N (0-127)";
    state.slots[*slot].exists = false;
    return "ok";
  }
  return std::nullopt;
}

}  // namespace vesparo::pedalsim
