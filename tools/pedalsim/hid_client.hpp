#pragma once
// One open HID connection: the reports on their way in and out, each due at the
// time the wire would deliver it when the simulator paces like a full-speed pipe.

#include "sim_framing.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesparo::pedalsim {

using Clock = std::chrono::steady_clock;

struct TimedReport {
  Clock::time_point due;
  Report report;
};

// Whether reports take their time on the wire, and from when the next reply counts.
struct Pacing {
  bool on = false;
  // Set while a request that arrived at this time is answered.
  std::optional<Clock::time_point> from;
};

// A complete request with the reports it came in.
struct ArrivedRequest {
  Message message;
  std::vector<Report> reports;
};

struct HidClient {
  int fd = -1;
  std::string partial_report;
  RequestAssembler assembler;
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<Report>> arriving;
  std::deque<TimedReport> inbound;
  std::deque<TimedReport> outbound;
  std::string unsent;
  Clock::time_point inbound_free{};
  Clock::time_point outbound_free{};
};

// Queues reports for sending. Unasked ones are dropped while the host has stopped
// reading, as a real device loses input reports.
void queue_reports(HidClient& client, const std::vector<Report>& reports, bool unasked,
                   const Pacing& pacing);
// Reads what the host sent into the inbound queue; false once the host is gone.
bool read_reports(HidClient& client, const Pacing& pacing);
// Sends the outbound reports that are due; false once the host is gone.
bool write_reports(HidClient& client);
// Takes one inbound report; a request once its last report is in.
std::optional<ArrivedRequest> take_report(HidClient& client, const Report& report);

}  // namespace vesparo::pedalsim
