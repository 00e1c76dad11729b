#pragma once
// One input line of the headless host: {"cmd": NAME, "args": {...}}. The
// arguments are handed on as text with every member as written, so the
// dispatcher sees a repeated member just as the page would send it.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace vesparo::invoke {

struct RequestLine {
  std::string command;
  std::string arguments;  // JSON text; "{}" when the line has no "args"
};

Result<RequestLine> read_request_line(std::string_view line);

}  // namespace vesparo::invoke
