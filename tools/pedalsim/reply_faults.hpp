#pragma once
// How a fault set for a request type changes the pedal's answer to it.

#include "sim_framing.hpp"
#include "simulator.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesparo::pedalsim {

// The reply a `status` or `replace` fault sends in place of the pedal's answer; none
// for other faults.
std::optional<Message> substitute_reply(const Message& request, const ReplyFault& fault);
// The reports of `reply` as a `short_reply`, `drop` or `bad_crc` fault leaves them;
// `fault` may be null.
std::vector<Report> faulted_reports(Message reply, std::uint8_t request_type,
                                    const ReplyFault* fault);

}  // namespace vesparo::pedalsim
