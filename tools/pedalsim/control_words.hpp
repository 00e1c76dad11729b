#pragma once
// Reading the words of a control command and writing its answer.

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::pedalsim {

// The words after a command's name.
using Arguments = std::span<const std::string>;

// A decimal or 0x-prefixed hexadecimal number no greater than `max`.
std::optional<unsigned long> parse_number(std::string_view text, unsigned long max);
// Bytes written as pairs of hexadecimal digits, without separators.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);
// A request type by its name (PRESET_READ) or its number.
std::optional<std::uint8_t> parse_type(std::string_view text);
// "on" or "off".
std::optional<bool> parse_switch(std::string_view text);
// Bytes as lower-case hexadecimal pairs, the way parse_hex reads them.
std::string hex_text(std::span<const std::uint8_t> bytes);

std::string ok();
std::string ok(std::string_view value);
std::string error(std::string_view why);
std::string usage(std::string_view form);
std::string answer(const Result<void>& outcome);

}  // namespace vesparo::pedalsim
