#pragma once
// The text commands of the control socket (documented in README.md), as a table
// of names and handlers.

#include "base/result.hpp"
#include "control_words.hpp"
#include "pedal_state.hpp"
#include "sim_framing.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::pedalsim {

struct ReplyFault;

// What the commands act on; the simulator's thread implements it.
class ControlTarget {
 public:
  virtual ~ControlTarget() = default;
  virtual Result<void> enter_storage_mode() = 0;
  virtual Result<void> eject() = 0;
  virtual bool in_storage_mode() = 0;
  virtual void unplug() = 0;
  virtual Result<void> plug() = 0;
  virtual void set_pacing(bool on) = 0;
  virtual void set_fault(std::uint8_t type, ReplyFault fault) = 0;
  virtual void clear_fault(std::uint8_t type) = 0;
  virtual void clear_faults() = 0;
  virtual void release(std::uint8_t type) = 0;
  virtual void send_reports(const std::vector<Report>& reports) = 0;
  virtual void send_message(const Message& message) = 0;
  virtual std::uint8_t last_seq() = 0;
  virtual bool turn_knob(std::uint16_t id, std::uint8_t value) = 0;
  virtual bool select_preset(std::uint8_t slot, std::uint8_t cause) = 0;
  virtual bool switch_bank(std::uint8_t bank) = 0;
  virtual PedalState& state() = 0;
  virtual std::size_t connections() = 0;
  virtual std::size_t request_count() = 0;
  virtual std::size_t request_count(std::uint8_t type) = 0;
};

// One command: its name and what it does with the words after the name. The
// answer is "ok", "ok <value>" or "error: <why>".
struct ControlCommand {
  std::string_view name;
  std::string (*run)(ControlTarget& target, Arguments arguments);
};

// Commands on the link, the pedal's modes, its replies and its controls.
std::span<const ControlCommand> pedal_commands();
// Commands that answer what the pedal holds (memory_commands.cpp).
std::span<const ControlCommand> memory_commands();
// Commands that change what the pedal's slots hold (slot_commands.cpp).
std::span<const ControlCommand> slot_commands();

// Runs one command line.
std::string run_control_command(ControlTarget& target, std::string_view line);

// Ready-made broken traffic, by name (README.md lists the names). `last_seq` is
// the SEQ of the latest request, used to aim a reply at a SEQ nobody waits for.
Result<std::vector<Report>> malformed_reports(std::string_view kind, std::uint8_t last_seq);

}  // namespace vesparo::pedalsim
