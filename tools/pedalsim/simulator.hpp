#pragma once
// The simulated pedal on a folder: `hid.sock` stands for the USB HID device (one
// connection = one open device, bare 64-byte reports both ways), `control.sock`
// takes one text command per line (see README.md), and in storage mode the
// folder shows the pedal's drive, a sysfs tree and a mountinfo table.
//
// All pedal work happens on one thread of the simulator's own; every method
// below may be called from any other thread.

#include "base/result.hpp"
#include "pedal_model.hpp"
#include "pedal_state.hpp"
#include "sim_framing.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::pedalsim {

struct SimulatorOptions {
  // One report per millisecond each way, as on a USB full-speed interrupt pipe.
  bool pace_full_speed = false;
  bool start_in_storage_mode = false;
  PedalState initial_state = factory_state();
};

// How the pedal misbehaves towards one request type, until cleared.
struct ReplyFault {
  enum class Kind {
    silent,       // no reply at all; the request has no effect
    status,       // a one-chunk reply holding only this status byte; no effect
    short_reply,  // the normal reply cut to `value` chunks (a complete message)
    drop,         // only the first `value` reports of the normal reply are sent
    bad_crc,      // the image CRC in the reply is off by one
    replace,      // `payload` is sent as the reply instead; no effect
    hold,         // the reply waits until release(); the request takes effect at once
  };
  Kind kind = Kind::silent;
  std::uint8_t value = 0;
  std::vector<std::uint8_t> payload;
};

struct ReceivedRequest {
  std::uint8_t type = 0;
  std::uint8_t seq = 0;
  std::vector<std::uint8_t> payload;  // as reassembled: whole chunks, zero fill included
  std::vector<Report> reports;
};

class Simulator {
 public:
  // Creates the folder's sockets and views and starts the pedal's thread.
  static Result<std::unique_ptr<Simulator>> start(std::filesystem::path dir,
                                                  SimulatorOptions options = {});
  ~Simulator();  // stops the thread, closes every connection, removes the sockets

  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  const std::filesystem::path& dir() const;
  std::filesystem::path hid_socket() const { return dir() / "hid.sock"; }
  std::filesystem::path control_socket() const { return dir() / "control.sock"; }

  // Reads or changes the pedal's memory between two reports.
  PedalState state();
  void change_state(const std::function<void(PedalState&)>& change);

  // Complete requests received so far, in order of arrival.
  std::vector<ReceivedRequest> requests();
  void clear_requests();
  // Waits until at least `count` requests arrived; false when `guard` ran out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds guard);
  // Waits until `count` HID connections are open; false when `guard` ran out.
  bool wait_for_connections(std::size_t count, std::chrono::milliseconds guard);

  void set_fault(std::uint8_t request_type, ReplyFault fault);
  void clear_fault(std::uint8_t request_type);
  void clear_faults();
  // Sends the replies held back for `request_type` and ends the hold.
  void release(std::uint8_t request_type);

  // Sends to every open HID connection, as they are.
  void send_reports(const std::vector<Report>& reports);
  // Sends a whole message; SEQ as given.
  void send_message(const Message& message);

  // The pedal's own controls; each sends its notification. False for values the
  // pedal does not have (an unknown id, a slot above 127, a bank above 2).
  bool turn_knob(std::uint16_t id, std::uint8_t value);
  bool select_preset(std::uint8_t slot, std::uint8_t cause = 0);
  bool switch_bank(std::uint8_t bank);

  // Storage mode: HID gone, drive mounted. Eject brings HID back.
  Result<void> enter_storage_mode();
  Result<void> eject();
  bool in_storage_mode();
  // Gone from the bus as if unplugged (connections closed, no socket), and back.
  void unplug();
  void plug();
  void set_pacing(bool pace_full_speed);

  std::size_t open_connections();

  // One line of the control protocol; answers "ok", "ok <value>" or "error: <why>".
  std::string control(std::string_view line);

 private:
  struct Impl;
  explicit Simulator(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesparo::pedalsim
