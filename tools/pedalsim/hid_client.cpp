/*
 * Moves fixed-size reports between a socket and per-connection queues, stamping each with the time
 * it becomes due. read_reports cuts received bytes into reports for inbound, and take_report feeds
 * those one at a time to the request assembler. queue_reports stamps replies into outbound, and
 * write_reports moves due ones into the unsent byte buffer for sending. With pacing on,
 * inbound_free and outbound_free hold when each direction's wire is next free, so reports follow
 * one another 1 ms apart.
 */
#include "hid_client.hpp"

#include "unix_sockets.hpp"

#include <algorithm>
#include <cstring>

namespace vesparo::pedalsim {

namespace {

using namespace std::chrono_literals;

constexpr auto REPORT_TIME = 1ms;  // one report per frame on a full-speed interrupt pipe
constexpr std::size_t UNASKED_BACKLOG_LIMIT = 1 << 20;

}  // namespace

void queue_reports(HidClient& client, const std::vector<Report>& reports, bool unasked,
                   const Pacing& pacing) {
  // The whole batch is dropped once more than 1 MiB is waiting, counting both queued reports and
  // unsent bytes. Reports that are not unasked are always queued.
  if (unasked &&
      client.outbound.size() * REPORT_SIZE + client.unsent.size() > UNASKED_BACKLOG_LIMIT)
    return;
  const auto now = Clock::now();
  // Paced replies count from when their request finished arriving on the wire, so
  // the thread's own wake-up delay is not added on top.
  const auto start = pacing.from.value_or(now);
  for (const Report& report : reports) {
    Clock::time_point due = now;
    if (pacing.on) {
      // Each report takes one frame after the later of its start and the end of the previous
      // report. A three-report reply to a request finished at t, on an idle link, is due at t+1,
      // t+2 and t+3 ms.
      due = std::max(start, client.outbound_free) + REPORT_TIME;
      client.outbound_free = due;
    }
    client.outbound.push_back({due, report});
  }
}

bool read_reports(HidClient& client, const Pacing& pacing) {
  const bool alive = receive_waiting(client.fd, client.partial_report);
  const auto now = Clock::now();
  // Bytes short of a whole report stay in partial_report for the next read.
  while (client.partial_report.size() >= REPORT_SIZE) {
    Report report;
    std::memcpy(report.data(), client.partial_report.data(), REPORT_SIZE);
    client.partial_report.erase(0, REPORT_SIZE);
    Clock::time_point due = now;
    if (pacing.on) {
      due = std::max(now, client.inbound_free) + REPORT_TIME;
      client.inbound_free = due;
    }
    client.inbound.push_back({due, report});
  }
  return alive;
}

bool write_reports(HidClient& client) {
  const auto now = Clock::now();
  while (!client.outbound.empty() && client.outbound.front().due <= now) {
    const Report& report = client.outbound.front().report;
    client.unsent.append(reinterpret_cast<const char*>(report.data()), report.size());
    client.outbound.pop_front();
  }
  return send_waiting(client.fd, client.unsent);
}

std::optional<ArrivedRequest> take_report(HidClient& client, const Report& report) {
  const auto key = std::make_pair(report[0], report[1]);
  // The index is read little-endian: bytes 0x01 then 0x02 give 513.
  const auto chunk_index = report[2] | (report[3] << 8);
  auto& gathered = client.arriving[key];
  // Chunk 0 starts the gathering anew, so a restarted request does not keep reports from an
  // earlier attempt with the same first two bytes.
  if (chunk_index == 0) gathered.clear();
  gathered.push_back(report);
  auto message = client.assembler.feed(report);
  if (!message) return std::nullopt;
  ArrivedRequest arrived{std::move(*message), std::move(gathered)};
  client.arriving.erase(key);
  return arrived;
}

}  // namespace vesparo::pedalsim
