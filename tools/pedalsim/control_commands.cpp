#include "control_commands.hpp"

#include "memory_commands.hpp"
#include "pedal_model.hpp"
#include "simulator.hpp"
#include "slot_commands.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <optional>
#include <sstream>
#include <utility>

namespace vesparo::pedalsim {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 18> kTypeNames{{
    {"ECHO", request::kEcho},
    {"DEVICE_INFO", request::kDeviceInfo},
    {"PRESET_META_READ", request::kPresetMetaRead},
    {"PRESET_READ", request::kPresetRead},
    {"PRESET_WRITE", request::kPresetWrite},
    {"PRESET_RECALL", request::kPresetRecall},
    {"EDIT_BUFFER_READ", request::kEditBufferRead},
    {"EDIT_BUFFER_WRITE", request::kEditBufferWrite},
    {"BANK_ASSIGN_READ", request::kBankAssignRead},
    {"BANK_ASSIGN_WRITE", request::kBankAssignWrite},
    {"MODE_SWITCH", request::kModeSwitch},
    {"REBOOT", request::kReboot},
    {"ENGAGE_CTRL", request::kEngageCtrl},
    {"STATUS_READ", request::kStatusRead},
    {"PARAM_SET", request::kParamSet},
    {"PARAM_GET", request::kParamGet},
    {"STREAM_SUBSCRIBE", request::kStreamSubscribe},
    {"SCREEN_CAPTURE", request::kScreenCapture},
}};

std::optional<unsigned long> parse_number(std::string_view text, unsigned long max) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<std::uint8_t> parse_type(std::string_view text) {
  for (const auto& [name, type] : kTypeNames)
    if (name == text) return type;
  auto number = parse_number(text, 0xFF);
  if (!number) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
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

std::optional<bool> parse_switch(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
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
std::string result(const Result<void>& outcome) {
  return outcome ? ok() : error(outcome.error());
}

}  // namespace

std::string run_control_command(ControlTarget& target, std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return error("empty command");
  const std::string& command = words[0];
  const auto argc = words.size() - 1;
  const auto usage = [&](std::string_view form) { return error(fmt::format("usage: {}", form)); };

  if (command == "mode" && argc == 0) return ok(target.in_storage_mode() ? "storage" : "hid");
  if (command == "storage" && argc == 0) return result(target.enter_storage_mode());
  if (command == "eject" && argc == 0) return result(target.eject());
  if (command == "unplug" && argc == 0) {
    target.unplug();
    return ok();
  }
  if (command == "plug" && argc == 0) return result(target.plug());
  if (command == "connections" && argc == 0) return ok(fmt::format("{}", target.connections()));
  if (command == "requests" && argc == 0) return ok(fmt::format("{}", target.request_count()));
  if (command == "requests" && argc == 1) {
    const auto type = parse_type(words[1]);
    if (!type) return usage("requests [TYPE]");
    return ok(fmt::format("{}", target.request_count(*type)));
  }

  if (command == "pace") {
    const auto on = argc == 1 ? parse_switch(words[1]) : std::nullopt;
    if (!on) return usage("pace on|off");
    target.set_pacing(*on);
    return ok();
  }
  if (command == "echo-params") {
    const auto on = argc == 1 ? parse_switch(words[1]) : std::nullopt;
    if (!on) return usage("echo-params on|off");
    target.state().echo_param_sets = *on;
    return ok();
  }

  if (command == "silent" || command == "bad-crc" || command == "hold") {
    const auto type = argc == 1 ? parse_type(words[1]) : std::nullopt;
    if (!type) return usage(fmt::format("{} TYPE", command));
    const auto kind = command == "silent"    ? ReplyFault::Kind::silent
                      : command == "bad-crc" ? ReplyFault::Kind::bad_crc
                                             : ReplyFault::Kind::hold;
    target.set_fault(*type, ReplyFault{kind, 0, {}});
    return ok();
  }
  if (command == "release") {
    const auto type = argc == 1 ? parse_type(words[1]) : std::nullopt;
    if (!type) return usage("release TYPE");
    target.release(*type);
    return ok();
  }
  if (command == "reply") {
    const auto type = argc == 2 ? parse_type(words[1]) : std::nullopt;
    const auto payload = argc == 2 ? parse_hex(words[2]) : std::nullopt;
    if (!type || !payload) return usage("reply TYPE HEX");
    target.set_fault(*type, ReplyFault{ReplyFault::Kind::replace, 0, *payload});
    return ok();
  }
  if (command == "status" || command == "short" || command == "drop") {
    const auto type = argc == 2 ? parse_type(words[1]) : std::nullopt;
    const auto value = argc == 2 ? parse_number(words[2], 0xFF) : std::nullopt;
    if (!type || !value) return usage(fmt::format("{} TYPE N", command));
    const auto kind = command == "status"  ? ReplyFault::Kind::status
                      : command == "short" ? ReplyFault::Kind::short_reply
                                           : ReplyFault::Kind::drop;
    target.set_fault(*type, ReplyFault{kind, static_cast<std::uint8_t>(*value), {}});
    return ok();
  }
  if (command == "clear") {
    if (argc == 0) {
      target.clear_faults();
      return ok();
    }
    const auto type = argc == 1 ? parse_type(words[1]) : std::nullopt;
    if (!type) return usage("clear [TYPE]");
    target.clear_fault(*type);
    return ok();
  }

  if (command == "send-report") {
    const auto bytes = argc == 1 ? parse_hex(words[1]) : std::nullopt;
    if (!bytes || bytes->size() != kReportSize) return usage("send-report HEX (64 bytes)");
    Report report;
    std::copy(bytes->begin(), bytes->end(), report.begin());
    target.send_reports({report});
    return ok();
  }
  if (command == "send-message") {
    const auto type = argc >= 2 ? parse_number(words[1], 0xFF) : std::nullopt;
    const auto seq = argc >= 2 ? parse_number(words[2], 0xFF) : std::nullopt;
    const auto payload =
        argc == 3 ? parse_hex(words[3]) : std::optional(std::vector<std::uint8_t>{});
    if (!type || !seq || !payload || argc > 3) return usage("send-message TYPE SEQ [HEX]");
    target.send_message(
        Message{static_cast<std::uint8_t>(*type), static_cast<std::uint8_t>(*seq), *payload});
    return ok();
  }
  if (command == "malformed") {
    if (argc != 1) return usage("malformed KIND");
    auto reports = malformed_reports(words[1], target.last_seq());
    if (!reports) return error(reports.error());
    target.send_reports(*reports);
    return ok();
  }

  if (command == "knob") {
    const auto id = argc == 2 ? parse_number(words[1], 0xFFFF) : std::nullopt;
    const auto value = argc == 2 ? parse_number(words[2], 0xFF) : std::nullopt;
    if (!id || !value) return usage("knob ID VALUE");
    if (!target.turn_knob(static_cast<std::uint16_t>(*id), static_cast<std::uint8_t>(*value)))
      return error(fmt::format("no parameter {}", *id));
    return ok();
  }
  if (command == "select") {
    const auto slot = argc >= 1 ? parse_number(words[1], 0xFF) : std::nullopt;
    const auto cause = argc == 2 ? parse_number(words[2], 0xFF) : std::optional(0ul);
    if (!slot || !cause || argc > 2) return usage("select SLOT [CAUSE]");
    const auto slot_number = static_cast<std::uint8_t>(*slot);
    if (!target.select_preset(slot_number, static_cast<std::uint8_t>(*cause)))
      return error(fmt::format("no slot {}", slot_number));
    return ok();
  }
  if (command == "bank") {
    const auto bank = argc == 1 ? parse_number(words[1], 0xFF) : std::nullopt;
    if (!bank) return usage("bank N");
    if (!target.switch_bank(static_cast<std::uint8_t>(*bank)))
      return error(fmt::format("no bank {}", *bank));
    return ok();
  }
  if (command == "stall") {
    const std::string_view which = argc == 1 ? std::string_view(words[1]) : std::string_view();
    const bool viz = which == "viz" || which == "all";
    const bool telemetry = which == "telemetry" || which == "all";
    if (!viz && !telemetry) return usage("stall viz|telemetry|all");
    if (viz) target.state().viz.stalled = true;
    if (telemetry) target.state().telemetry.stalled = true;
    return ok();
  }
  if (command == "streams" && argc == 0) {
    const auto describe = [](const StreamSubscription& s) {
      return fmt::format("{} {}", s.enabled ? (s.stalled ? "stalled" : "on") : "off",
                         s.frames_sent);
    };
    const PedalState& pedal = target.state();
    return ok(fmt::format("viz {} telemetry {}", describe(pedal.viz), describe(pedal.telemetry)));
  }
  if (command == "stamp") {
    const auto on = argc == 1 ? parse_switch(words[1]) : std::nullopt;
    if (!on) return usage("stamp on|off");
    target.state().stamp_frames = *on;
    return ok();
  }
  if (command == "state") {
    const auto value = argc == 1 ? parse_number(words[1], 0xFF) : std::nullopt;
    if (!value) return usage("state BYTE");
    target.state().state = static_cast<std::uint8_t>(*value);
    return ok();
  }
  if (auto answer = run_memory_command(target.state(), words)) return *answer;
  if (auto answer = run_slot_command(target.state(), words)) return *answer;
  return error(fmt::format("unknown command: {}", line));
}

}  // namespace vesparo::pedalsim
