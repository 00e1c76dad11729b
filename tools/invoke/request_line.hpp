#pragma once
// One input line of the headless host: {"cmd": NAME, "args": {...}}. The
// arguments are handed on as text with every member as written, so the
// dispatcher sees a repeated member just as the page would send it.

#include "base/result.hpp"

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace vesparo::invoke {

struct RequestLine {
  std::string command;
  std::string arguments;  // JSON text; "{}" when the line has no "args"
};

Result<RequestLine> read_request_line(std::string_view line);

// The next line of `input` into `line`, without its end and cut after `max_bytes`, so a
// line without end holds no more than that; answers the line's whole length, or nothing
// at the end of the input.
std::optional<std::size_t> read_bounded_line(std::istream& input, std::size_t max_bytes,
                                             std::string& line);

}  // namespace vesparo::invoke
