#include "lib/link/exchange.hpp"

#include <fmt/format.h>

#include <optional>

namespace vesparo {
namespace {

// Writes `value / unit` with the fraction's trailing zeros cut, then the unit's name.
std::string with_fraction(std::uint64_t value, std::uint64_t unit, int digits, const char* name) {
  std::string text = std::to_string(value / unit);
  if (const std::uint64_t rest = value % unit; rest != 0) {
    std::string fraction = fmt::format("{:0{}}", rest, digits);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + name;
}

}  // namespace

std::string short_duration_text(std::chrono::nanoseconds duration) {
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0));
  if (ns >= 1'000'000'000) return with_fraction(ns, 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return with_fraction(ns, 1'000'000, 6, "ms");
  if (ns >= 1'000) return with_fraction(ns, 1'000, 3, "\u00B5s");
  return std::to_string(ns) + "ns";
}

void remove_pending(PendingTable& table, std::uint8_t seq) {
  std::optional<PendingEntry> removed;  // its sender closes after the lock is released
  {
    auto locked = table.lock();
    if (!locked) return;
    auto& requests = **locked;
    if (auto found = requests.pending.find(seq); found != requests.pending.end()) {
      removed.emplace(std::move(found->second));
      requests.pending.erase(found);
    }
  }
}

Failure no_response_error(PendingTable& table, std::uint8_t type, std::uint8_t seq,
                          std::chrono::nanoseconds timeout) {
  remove_pending(table, seq);
  return fail("no response to request 0x{:02X} (SEQ {}) within {}", type, seq,
              short_duration_text(timeout));
}

namespace {

// One exchange; `silent` tells a request that got no reply (its time-out passed, or the link
// ended while it waited) from one that failed before or without reaching the pedal.
struct Exchanged {
  Result<HidMessage> outcome;
  bool silent = false;
};

Exchanged exchange(LinkState& state, std::uint8_t type, std::span<const std::uint8_t> payload,
                   std::chrono::milliseconds timeout) {
  ReportSender report_sender;
  std::shared_ptr<PendingTable> table;
  {
    auto locked = state.lock();
    if (!locked) return {locked.failure()};
    const std::optional<Connection>& connection = **locked;
    if (!connection) return {fail("not connected")};
    report_sender = connection->report_sender;
    table = connection->pending_table;
  }

  std::uint8_t seq = 0;
  auto [reply_sender, reply_receiver] = make_reply_channel();
  {
    auto locked = table->lock();
    if (!locked) return {locked.failure()};
    auto& requests = **locked;
    if (requests.ended) return {fail("{}", *requests.ended)};
    // Waiting here for a SEQ to free up would hold the lock the I/O thread needs to free one.
    if (requests.pending.size() > 0xFF)
      return {fail("too many requests waiting: all 256 sequence numbers are in use")};
    seq = requests.next_seq;
    while (requests.pending.contains(seq)) ++seq;  // wraps 255 -> 0
    requests.next_seq = static_cast<std::uint8_t>(seq + 1);
    requests.pending.emplace(
        seq, PendingEntry{std::move(reply_sender), static_cast<std::uint8_t>(type | 0x80)});
  }

  auto split = split_into_reports(type, seq, payload);
  if (const auto* error = std::get_if<FrameError>(&split)) {
    remove_pending(*table, seq);
    return {Failure{error->text()}};
  }
  const auto& block = std::get<ReportBlock>(split);
  OutgoingReport buffer{};  // report id 0 stays in front
  for (std::size_t i = 0; i < block.count(); ++i) {
    const auto report = block.report(i);
    std::copy(report.begin(), report.end(), buffer.begin() + 1);
    if (!report_sender.send(buffer)) {
      remove_pending(*table, seq);
      return {fail("I/O thread is gone")};
    }
  }

  if (auto outcome = reply_receiver.receive_for(timeout)) {
    if (*outcome) return {std::move(*outcome)};
    // The request went out and the link ended before its answer: the pedal may have done it,
    // so it reads as unanswered, never as a plain failure.
    return {fail("no response to request 0x{:02X} (SEQ {}): {}", type, seq, outcome->error()),
            true};
  }
  return {no_response_error(*table, type, seq, timeout), true};
}

}  // namespace

Result<HidMessage> hid_exchange(LinkState& state, std::uint8_t type,
                                std::span<const std::uint8_t> payload,
                                std::chrono::milliseconds timeout) {
  return exchange(state, type, payload, timeout).outcome;
}

Result<std::optional<HidMessage>> hid_exchange_allowing_silence(
    LinkState& state, std::uint8_t type, std::span<const std::uint8_t> payload,
    std::chrono::milliseconds timeout) {
  auto exchanged = exchange(state, type, payload, timeout);
  if (exchanged.silent) return std::optional<HidMessage>();
  if (!exchanged.outcome) return exchanged.outcome.failure();
  return std::optional<HidMessage>(std::move(*exchanged.outcome));
}

void end_pending(PendingTable& table, std::string text) {
  std::map<std::uint8_t, PendingEntry> waiting;
  {
    auto locked = table.lock();
    if (!locked) return;
    auto& requests = **locked;
    requests.ended = text;
    waiting.swap(requests.pending);
  }
  for (auto& [seq, entry] : waiting) entry.reply_sender.fail(text);
}

bool deliver_reply(PendingTable& table, HidMessage reply) {
  std::optional<ReplySender> sender;
  {
    auto locked = table.lock();
    if (!locked) return false;
    auto& requests = **locked;
    auto found = requests.pending.find(reply.seq);
    if (found == requests.pending.end() || found->second.expected_type != reply.type) return false;
    sender.emplace(std::move(found->second.reply_sender));
    requests.pending.erase(found);
  }
  sender->send(std::move(reply));  // a requester that gave up just doesn't read it
  return true;
}

}  // namespace vesparo
