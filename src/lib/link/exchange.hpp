#pragma once
// One request to the pedal and its reply: a free SEQ, the reports queued for the I/O
// thread, and a wait of at most the caller's time-out for the matching reply.

#include "base/result.hpp"
#include "lib/link/link_state.hpp"
#include "lib/link/reply_status.hpp"
#include "protocol/report.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vesparo {

// Blocks the calling thread until the reply (TYPE | 0x80, same SEQ) arrives, the time-out
// passes or a step fails. Never retries.
Result<HidMessage> hid_exchange(LinkState& state, std::uint8_t type,
                                std::span<const std::uint8_t> payload,
                                std::chrono::milliseconds timeout);

// As hid_exchange, for a request after which the pedal may leave USB: no reply, whether its
// time-out passed or the link ended while it waited, gives none instead of an error.
Result<std::optional<HidMessage>> hid_exchange_allowing_silence(
    LinkState& state, std::uint8_t type, std::span<const std::uint8_t> payload,
    std::chrono::milliseconds timeout);

// Removes the entry of `seq`, if any, which closes that request's reply channel. Does nothing
// on a poisoned lock.
void remove_pending(PendingTable& table, std::uint8_t seq);

// Removes the entry of `seq` and gives "no response to request 0x{TYPE} (SEQ {}) within {}".
Failure no_response_error(PendingTable& table, std::uint8_t type, std::uint8_t seq,
                          std::chrono::nanoseconds timeout);

// A duration as the link's texts write it: 500ms, 800ms, 3s, 5s, 1.5s.
std::string short_duration_text(std::chrono::nanoseconds duration);

// The I/O thread's side when its loop ends: every request waiting fails at once with `text`,
// and so does every later one of this connection. Does nothing on a poisoned lock.
void end_pending(PendingTable& table, std::string text);

// The I/O thread's side: hands a reassembled reply to the request that waits for exactly its
// SEQ and TYPE. False when no entry qualifies (the table is then left as it was); true when
// one did, even if its requester had stopped waiting.
bool deliver_reply(PendingTable& table, HidMessage reply);

}  // namespace vesparo
