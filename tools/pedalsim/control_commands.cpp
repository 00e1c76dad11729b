/*
 * Control commands of the simulated pedal. run_control_command splits a line into words and looks
 * up the first word in the pedal, memory and slot tables, in that order, then calls the matching
 * handler with the remaining words. Each handler here checks its argument count and parses its
 * values before it touches the target, and answers usage text on any mismatch. Faults are set per
 * request type as a ReplyFault whose kind is fixed for each table entry by a template parameter.
 */
#include "control_commands.hpp"

#include "simulator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>

namespace vesparo::pedalsim {

namespace {

using Kind = ReplyFault::Kind;

// The command that sets each kind of fault, for its usage text.
constexpr std::string_view fault_command(Kind kind) {
  switch (kind) {
    case Kind::silent:
      return "silent";
    case Kind::status:
      return "status";
    case Kind::short_reply:
      return "short";
    case Kind::drop:
      return "drop";
    case Kind::bad_crc:
      return "bad-crc";
    case Kind::replace:
      return "reply";
    case Kind::hold:
      return "hold";
  }
  // The switch names seven kinds; any other value gets an empty name in the usage text.
  return "";
}

// ---- the link and the pedal's modes ----------------------------------------

std::string show_mode(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("mode");
  return ok(target.in_storage_mode() ? "storage" : "hid");
}

std::string enter_storage(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("storage");
  return answer(target.enter_storage_mode());
}

std::string eject(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("eject");
  return answer(target.eject());
}

std::string unplug(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("unplug");
  // Unplugging has no outcome to report, so this always answers ok.
  target.unplug();
  return ok();
}

std::string plug(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("plug");
  return answer(target.plug());
}

std::string count_connections(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("connections");
  return ok(fmt::format("{}", target.connections()));
}

std::string count_requests(ControlTarget& target, Arguments arguments) {
  // With no argument every request is counted; with one, only requests of that parsed type.
  if (arguments.empty()) return ok(fmt::format("{}", target.request_count()));
  // A wrong word count and an unreadable type both leave `type` empty, so either one gives the
  // usage answer.
  const auto type = arguments.size() == 1 ? parse_type(arguments[0]) : std::nullopt;
  if (!type) return usage("requests [TYPE]");
  return ok(fmt::format("{}", target.request_count(*type)));
}

std::string pace(ControlTarget& target, Arguments arguments) {
  const auto on = arguments.size() == 1 ? parse_switch(arguments[0]) : std::nullopt;
  if (!on) return usage("pace on|off");
  target.set_pacing(*on);
  return ok();
}

// ---- replies that go wrong -------------------------------------------------

// silent, bad-crc and hold: a request type only.
template <Kind KIND>
std::string set_fault(ControlTarget& target, Arguments arguments) {
  const auto type = arguments.size() == 1 ? parse_type(arguments[0]) : std::nullopt;
  if (!type) return usage(fmt::format("{} TYPE", fault_command(KIND)));
  // These kinds carry neither a number nor a payload, so the count is 0 and the payload is empty.
  target.set_fault(*type, ReplyFault{KIND, 0, {}});
  return ok();
}

// status, short and drop: a request type and a number.
template <Kind KIND>
std::string set_counted_fault(ControlTarget& target, Arguments arguments) {
  const bool two = arguments.size() == 2;
  const auto type = two ? parse_type(arguments[0]) : std::nullopt;
  // The number is read with 0xFF as its limit, matching the narrowing to one byte further down.
  const auto value = two ? parse_number(arguments[1], 0xFF) : std::nullopt;
  if (!type || !value) return usage(fmt::format("{} TYPE N", fault_command(KIND)));
  target.set_fault(*type, ReplyFault{KIND, static_cast<std::uint8_t>(*value), {}});
  return ok();
}

std::string replace_reply(ControlTarget& target, Arguments arguments) {
  const bool two = arguments.size() == 2;
  const auto type = two ? parse_type(arguments[0]) : std::nullopt;
  const auto payload = two ? parse_hex(arguments[1]) : std::nullopt;
  if (!type || !payload) return usage("reply TYPE HEX");
  // The replacement bytes go in the ReplyFault's payload; the count stays 0.
  target.set_fault(*type, ReplyFault{Kind::replace, 0, *payload});
  return ok();
}

std::string release(ControlTarget& target, Arguments arguments) {
  const auto type = arguments.size() == 1 ? parse_type(arguments[0]) : std::nullopt;
  if (!type) return usage("release TYPE");
  target.release(*type);
  return ok();
}

std::string clear(ControlTarget& target, Arguments arguments) {
  // With no argument all faults are cleared; with one type, only that type's fault.
  if (arguments.empty()) {
    target.clear_faults();
    return ok();
  }
  const auto type = arguments.size() == 1 ? parse_type(arguments[0]) : std::nullopt;
  if (!type) return usage("clear [TYPE]");
  target.clear_fault(*type);
  return ok();
}

// ---- traffic of the test's own making --------------------------------------

std::string send_report(ControlTarget& target, Arguments arguments) {
  const auto bytes = arguments.size() == 1 ? parse_hex(arguments[0]) : std::nullopt;
  // The hex must decode to exactly REPORT_SIZE bytes, because it is copied whole into one
  // fixed-size Report.
  if (!bytes || bytes->size() != REPORT_SIZE) return usage("send-report HEX (64 bytes)");
  Report report;
  std::copy(bytes->begin(), bytes->end(), report.begin());
  target.send_reports({report});
  return ok();
}

std::string send_message(ControlTarget& target, Arguments arguments) {
  const std::size_t count = arguments.size();
  const auto type = count >= 2 ? parse_number(arguments[0], 0xFF) : std::nullopt;
  const auto seq = count >= 2 ? parse_number(arguments[1], 0xFF) : std::nullopt;
  // When the payload is omitted it is an empty vector rather than nothing, so "send-message 5 1"
  // sends an empty payload; a fourth word also yields an empty vector, which is why count > 3 is
  // checked separately.
  const auto payload =
      count == 3 ? parse_hex(arguments[2]) : std::optional(std::vector<std::uint8_t>{});
  if (!type || !seq || !payload || count > 3) return usage("send-message TYPE SEQ [HEX]");
  target.send_message(
      Message{static_cast<std::uint8_t>(*type), static_cast<std::uint8_t>(*seq), *payload});
  return ok();
}

std::string send_malformed(ControlTarget& target, Arguments arguments) {
  if (arguments.size() != 1) return usage("malformed KIND");
  // The malformed reports are built from the kind's name and the target's last sequence number; an
  // unknown kind is answered with its error text.
  auto reports = malformed_reports(arguments[0], target.last_seq());
  if (!reports) return error(reports.error());
  target.send_reports(*reports);
  return ok();
}

// ---- the pedal's own controls and settings ----------------------------------

std::string turn_knob(ControlTarget& target, Arguments arguments) {
  const bool two = arguments.size() == 2;
  // The parameter id may use 16 bits, up to 0xFFFF, while its value is one byte.
  const auto id = two ? parse_number(arguments[0], 0xFFFF) : std::nullopt;
  const auto value = two ? parse_number(arguments[1], 0xFF) : std::nullopt;
  if (!id || !value) return usage("knob ID VALUE");
  if (!target.turn_knob(static_cast<std::uint16_t>(*id), static_cast<std::uint8_t>(*value)))
    return error(fmt::format("no parameter {}", *id));
  return ok();
}

std::string select_preset(ControlTarget& target, Arguments arguments) {
  const std::size_t count = arguments.size();
  const auto slot = count >= 1 ? parse_number(arguments[0], 0xFF) : std::nullopt;
  // CAUSE defaults to 0 when it is omitted. Three words also produce 0 here, so count > 2 must be
  // rejected explicitly: "select 3 1 9" gives usage.
  const auto cause = count == 2 ? parse_number(arguments[1], 0xFF) : std::optional(0ul);
  if (!slot || !cause || count > 2) return usage("select SLOT [CAUSE]");
  const auto slot_number = static_cast<std::uint8_t>(*slot);
  if (!target.select_preset(slot_number, static_cast<std::uint8_t>(*cause)))
    return error(fmt::format("no slot {}", slot_number));
  return ok();
}

std::string switch_bank(ControlTarget& target, Arguments arguments) {
  const auto bank = arguments.size() == 1 ? parse_number(arguments[0], 0xFF) : std::nullopt;
  if (!bank) return usage("bank N");
  if (!target.switch_bank(static_cast<std::uint8_t>(*bank)))
    return error(fmt::format("no bank {}", *bank));
  return ok();
}

std::string echo_params(ControlTarget& target, Arguments arguments) {
  const auto on = arguments.size() == 1 ? parse_switch(arguments[0]) : std::nullopt;
  if (!on) return usage("echo-params on|off");
  target.state().echo_param_sets = *on;
  return ok();
}

std::string stall(ControlTarget& target, Arguments arguments) {
  // Any count other than one leaves `which` empty, which matches no option and gives usage; "all"
  // sets both streams.
  const std::string_view which = arguments.size() == 1 ? std::string_view(arguments[0]) : "";
  const bool viz = which == "viz" || which == "all";
  const bool telemetry = which == "telemetry" || which == "all";
  if (!viz && !telemetry) return usage("stall viz|telemetry|all");
  if (viz) target.state().viz.stalled = true;
  if (telemetry) target.state().telemetry.stalled = true;
  return ok();
}

std::string describe_streams(ControlTarget& target, Arguments arguments) {
  if (!arguments.empty()) return usage("streams");
  const auto describe = [](const StreamSubscription& s) {
    // A disabled stream reads "off" whatever its stalled flag says. For example, viz enabled,
    // stalled and at 12 frames, with telemetry off at 0 frames, answers "viz stalled 12 telemetry
    // off 0".
    return fmt::format("{} {}", s.enabled ? (s.stalled ? "stalled" : "on") : "off", s.frames_sent);
  };
  const PedalState& pedal = target.state();
  return ok(fmt::format("viz {} telemetry {}", describe(pedal.viz), describe(pedal.telemetry)));
}

std::string stamp(ControlTarget& target, Arguments arguments) {
  const auto on = arguments.size() == 1 ? parse_switch(arguments[0]) : std::nullopt;
  if (!on) return usage("stamp on|off");
  target.state().stamp_frames = *on;
  return ok();
}

std::string set_status_byte(ControlTarget& target, Arguments arguments) {
  const auto value = arguments.size() == 1 ? parse_number(arguments[0], 0xFF) : std::nullopt;
  if (!value) return usage("state BYTE");
  target.state().state = static_cast<std::uint8_t>(*value);
  return ok();
}

// Names map to handlers and are searched in order; the first match wins.
constexpr ControlCommand PEDAL_COMMANDS[] = {
    {"mode", show_mode},
    {"storage", enter_storage},
    {"eject", eject},
    {"unplug", unplug},
    {"plug", plug},
    {"connections", count_connections},
    {"requests", count_requests},
    {"pace", pace},
    {"silent", set_fault<Kind::silent>},
    {"bad-crc", set_fault<Kind::bad_crc>},
    {"hold", set_fault<Kind::hold>},
    {"status", set_counted_fault<Kind::status>},
    {"short", set_counted_fault<Kind::short_reply>},
    {"drop", set_counted_fault<Kind::drop>},
    {"reply", replace_reply},
    {"release", release},
    {"clear", clear},
    {"send-report", send_report},
    {"send-message", send_message},
    {"malformed", send_malformed},
    {"knob", turn_knob},
    {"select", select_preset},
    {"bank", switch_bank},
    {"echo-params", echo_params},
    {"stall", stall},
    {"streams", describe_streams},
    {"stamp", stamp},
    {"state", set_status_byte},
};

}  // namespace

std::span<const ControlCommand> pedal_commands() {
  return PEDAL_COMMANDS;
}

std::string run_control_command(ControlTarget& target, std::string_view line) {
  // Words are split on whitespace, so extra spaces and tabs between words do not matter.
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return error("empty command");
  // `words` is not empty at this point, so subspan(1) is valid; the span views `words`, which
  // outlives the handler call.
  const Arguments arguments = Arguments(words).subspan(1);
  // A name listed in an earlier table hides the same name in a later one.
  for (const auto table : {pedal_commands(), memory_commands(), slot_commands()}) {
    for (const ControlCommand& command : table) {
      if (command.name == words[0]) return command.run(target, arguments);
    }
  }
  // The whole line, arguments included, is echoed in the error.
  return error(fmt::format("unknown command: {}", line));
}

}  // namespace vesparo::pedalsim
