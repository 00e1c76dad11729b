/*
 * Turns the words of a control command into numbers, byte strings, request types and on/off
 * switches, and builds the one-line answers a command returns. Each parser returns nullopt on any
 * text it cannot read whole, so the calling command can answer with usage() instead. Every answer
 * builder yields "ok", "ok <value>" or "error: <why>", and hex_text writes bytes in the form
 * parse_hex reads.
 */
#include "control_words.hpp"

#include "pedal_model.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <utility>

namespace vesparo::pedalsim {

namespace {

// parse_type tries these names before it tries a number. Matching is exact, so "preset_read" is
// not found and then also fails as a number.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 18> TYPE_NAMES{{
    {"ECHO", request::ECHO},
    {"DEVICE_INFO", request::DEVICE_INFO},
    {"PRESET_META_READ", request::PRESET_META_READ},
    {"PRESET_READ", request::PRESET_READ},
    {"PRESET_WRITE", request::PRESET_WRITE},
    {"PRESET_RECALL", request::PRESET_RECALL},
    {"EDIT_BUFFER_READ", request::EDIT_BUFFER_READ},
    {"EDIT_BUFFER_WRITE", request::EDIT_BUFFER_WRITE},
    {"BANK_ASSIGN_READ", request::BANK_ASSIGN_READ},
    {"BANK_ASSIGN_WRITE", request::BANK_ASSIGN_WRITE},
    {"MODE_SWITCH", request::MODE_SWITCH},
    {"REBOOT", request::REBOOT},
    {"ENGAGE_CTRL", request::ENGAGE_CTRL},
    {"STATUS_READ", request::STATUS_READ},
    {"PARAM_SET", request::PARAM_SET},
    {"PARAM_GET", request::PARAM_GET},
    {"STREAM_SUBSCRIBE", request::STREAM_SUBSCRIBE},
    {"SCREEN_CAPTURE", request::SCREEN_CAPTURE},
}};

}  // namespace

std::optional<unsigned long> parse_number(std::string_view text, unsigned long max) {
  int base = 10;
  // Only a prefix followed by at least one more character switches to base 16. "0x1F" reads as 31,
  // while a bare "0x" stays base 10 and fails on the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be consumed, so "12ab" and "" both fail. from_chars also rejects a sign,
  // and a value too big for unsigned long fails with an error.
  if (error != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  // Odd lengths fail. An empty text is even and yields an empty byte vector. Digits of either case
  // are read, so "0aFF" gives {0x0a, 0xff}.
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

std::optional<std::uint8_t> parse_type(std::string_view text) {
  for (const auto& [name, type] : TYPE_NAMES)
    if (name == text) return type;
  auto number = parse_number(text, 0xFF);
  if (!number) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

std::optional<bool> parse_switch(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

std::string hex_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) text += fmt::format("{:02x}", byte);
  return text;
}

std::string ok() {
  return "ok";
}

std::string ok(std::string_view value) {
  return fmt::format("ok {}", value);
}

std::string error(std::string_view why) {
  return fmt::format("error: {}", why);
}

std::string usage(std::string_view form) {
  return error(fmt::format("usage: {}", form));
}

std::string answer(const Result<void>& outcome) {
  return outcome ? ok() : error(outcome.error());
}

}  // namespace vesparo::pedalsim
