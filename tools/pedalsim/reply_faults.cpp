/*
 * Applies the fault set for a request type to the pedal's reply. substitute_reply builds a
 * replacement reply for status and replace faults. faulted_reports cuts a reply into reports,
 * after shortening or corrupting its payload or before trimming the report list, as the fault
 * asks.
 */
#include "reply_faults.hpp"

#include "pedal_model.hpp"

#include <algorithm>

namespace vesparo::pedalsim {

std::optional<Message> substitute_reply(const Message& request, const ReplyFault& fault) {
  const auto reply_type = static_cast<std::uint8_t>(request.type | 0x80);
  if (fault.kind == ReplyFault::Kind::status)
    return Message{reply_type, request.seq, {fault.value}};
  if (fault.kind == ReplyFault::Kind::replace)
    return Message{reply_type, request.seq, fault.payload};
  return std::nullopt;
}

std::vector<Report> faulted_reports(Message reply, std::uint8_t request_type,
                                    const ReplyFault* fault) {
  std::optional<std::size_t> report_limit;
  if (fault != nullptr) {
    switch (fault->kind) {
      case ReplyFault::Kind::short_reply: {
        // Keeps at most max(value, 1) chunks of payload: values 0 and 1 both leave 58 bytes, so a
        // 260-byte preset read shrinks to one report.
        const std::size_t size = std::max<std::size_t>(fault->value, 1) * CHUNK_DATA_SIZE;
        if (reply.payload.size() > size) reply.payload.resize(size);
        break;
      }
      case ReplyFault::Kind::drop:
        report_limit = fault->value;
        break;
      case ReplyFault::Kind::bad_crc: {
        // Bumps the CRC low byte: index 258 after status and slot in a preset read, and 257 after
        // status in an edit-buffer read. Other types are left alone.
        const std::size_t at = request_type == request::PRESET_READ        ? 258
                               : request_type == request::EDIT_BUFFER_READ ? 257
                                                                           : 0;
        if (at && reply.payload.size() > at) ++reply.payload[at];
        break;
      }
      default:
        break;
    }
  }
  auto reports = split_message(reply);
  // A drop fault sends only the first value reports; value 0 sends none.
  if (report_limit && *report_limit < reports.size()) reports.resize(*report_limit);
  return reports;
}

}  // namespace vesparo::pedalsim
