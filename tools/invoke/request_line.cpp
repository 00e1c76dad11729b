/*
 * Reads input for the headless host. read_bounded_line pulls one line from the stream with a byte
 * cap, and read_request_line accepts only an object with exactly one string "cmd" and at most one
 * "args", whose value is passed on as JSON text.
 */
#include "request_line.hpp"

#include "lib/commands/argument_value.hpp"

namespace vesparo::invoke {

Result<RequestLine> read_request_line(std::string_view line) {
  auto parsed = parse_argument_text(line);
  if (!parsed) return fail("unreadable request line: {}", parsed.error());
  if (parsed->kind != ArgValue::Kind::object) {
    return fail(R"(a request line is an object {{"cmd": NAME, "args": {{...}}}})");
  }
  auto commands = parsed->members_named("cmd");
  if (commands.size() != 1 || commands[0]->kind != ArgValue::Kind::string) {
    return fail(R"(a request line needs one "cmd" text)");
  }
  auto arguments = parsed->members_named("args");
  if (arguments.size() > 1) return fail(R"(a request line takes one "args")");
  return RequestLine{commands[0]->text, arguments.empty() ? "{}" : to_json_text(*arguments[0])};
}

std::optional<std::size_t> read_bounded_line(std::istream& input, std::size_t max_bytes,
                                             std::string& line) {
  line.clear();
  std::streambuf& bytes = *input.rdbuf();
  std::size_t length = 0;
  // Reads straight from the stream buffer, one byte at a time, so an endless line never grows past
  // max_bytes; length still counts every byte, so a 70-byte line with max_bytes 64 keeps 64 bytes
  // and answers 70.
  for (int c = bytes.sbumpc(); c != '\n'; c = bytes.sbumpc(), ++length) {
    if (c == std::char_traits<char>::eof()) {
      if (length == 0) return std::nullopt;
      break;
    }
    if (length < max_bytes) line += static_cast<char>(c);
  }
  return length;
}

}  // namespace vesparo::invoke
