#pragma once
// The link's shared state: the one connection to the pedal, and per connection the table
// where requests wait for their replies. Two locks, never held together.

#include "lib/link/poisoning_mutex.hpp"
#include "lib/link/reply_channel.hpp"
#include "lib/link/report_channel.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vesparo {

struct PendingEntry {
  ReplySender reply_sender;
  std::uint8_t expected_type = 0;  // the request's TYPE | 0x80
};

struct PendingRequests {
  std::map<std::uint8_t, PendingEntry> pending;  // by SEQ
  std::uint8_t next_seq = 0;                     // where the search for a free SEQ starts
  // Set once the I/O loop has ended: the text every request then fails with at once.
  std::optional<std::string> ended;
};

// Shared by the connection, its I/O thread and every request in flight.
class PendingTable : public PoisoningMutex<PendingRequests> {};

using StopFlag = std::atomic<bool>;

// One open link. Dropping it stops and joins its I/O thread if that still runs.
struct Connection {
  Connection(ReportSender report_sender, std::shared_ptr<StopFlag> stop_flag, std::thread io_thread,
             std::shared_ptr<PendingTable> pending_table)
      : report_sender(std::move(report_sender)),
        stop_flag(std::move(stop_flag)),
        io_thread(std::move(io_thread)),
        pending_table(std::move(pending_table)) {}
  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) = delete;
  ~Connection() { stop_and_join(); }

  void stop_and_join() {
    if (stop_flag) stop_flag->store(true);
    if (io_thread.joinable()) io_thread.join();
  }

  ReportSender report_sender;
  std::shared_ptr<StopFlag> stop_flag;
  std::thread io_thread;
  std::shared_ptr<PendingTable> pending_table;
};

// The managed state of the link: none means not connected.
class LinkState : public PoisoningMutex<std::optional<Connection>> {};

}  // namespace vesparo
