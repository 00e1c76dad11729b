/*
 * Builds named lists of reports that each break one framing rule. Most are header-only replies
 * typed as PRESET_READ with the top bit set. The broken rules are: a zero chunk count, an index
 * past the count, a start at chunk 1, a repeated chunk 0, a count changing between chunks, a SEQ
 * no request holds, an unknown type, and short or cut-off unasked messages. An unknown name fails
 * with that name.
 */
#include "control_commands.hpp"
#include "pedal_model.hpp"

namespace vesparo::pedalsim {

namespace {

Report header_only(std::uint8_t type, std::uint8_t seq, std::uint16_t index, std::uint16_t count) {
  return make_report(type, seq, index, count, nullptr, 0);
}

}  // namespace

Result<std::vector<Report>> malformed_reports(std::string_view kind, std::uint8_t last_seq) {
  constexpr std::uint8_t REPLY = request::PRESET_READ | 0x80;
  if (kind == "zero-chunk-count") return std::vector<Report>{header_only(REPLY, 1, 0, 0)};
  if (kind == "chunk-index-out-of-range") return std::vector<Report>{header_only(REPLY, 1, 3, 3)};
  if (kind == "missing-first-chunk") return std::vector<Report>{header_only(REPLY, 4, 1, 2)};
  if (kind == "unexpected-chunk")
    return std::vector<Report>{header_only(REPLY, 5, 0, 3), header_only(REPLY, 5, 1, 3),
                               header_only(REPLY, 5, 0, 3)};
  if (kind == "chunk-count-changed")
    return std::vector<Report>{header_only(REPLY, 6, 0, 5), header_only(REPLY, 6, 1, 6)};
  // Adding 128 wraps modulo 256, so the SEQ lies furthest from the latest one: a last_seq of 200
  // gives 72.
  if (kind == "unmatched-reply")
    return split_message(Message{REPLY, static_cast<std::uint8_t>(last_seq + 128), {0}});
  if (kind == "unknown-type") return split_message(Message{0xD1, 0, {}});
  if (kind == "short-notify-param")
    return split_message(Message{unasked::NOTIFY_PARAM, 0, {20}});  // 20 entries need 61 bytes
  if (kind == "short-viz") return split_message(Message{unasked::VIZ_STREAM, 0, {}});
  if (kind == "truncated-viz") {
    auto reports = split_message(Message{unasked::VIZ_STREAM, 0, std::vector<std::uint8_t>(134)});
    // Only the first report of the split is kept, so the rest of the message never arrives.
    reports.resize(1);
    return reports;
  }
  return fail("unknown malformed kind: {}", kind);
}

}  // namespace vesparo::pedalsim
