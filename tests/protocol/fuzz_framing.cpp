// Fuzz target: arbitrary reads from a pedal through the report check and reassembly, as the
// I/O thread feeds them. Any crash, sanitizer report or broken invariant is a finding.

#include "protocol/framing.hpp"

#include <cstddef>
#include <cstdint>

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

// Each read: one control byte, then the read's bytes. A control byte below 0xE0 means a whole
// report; others give a short or long read, as a misbehaving device could.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesparo::Reassembler reassembler;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t control = data[at++];
    std::size_t length = control < 0xE0 ? vesparo::REPORT_LEN : (control - 0xE0) * 3;
    if (length > size - at) length = size - at;
    auto parsed = vesparo::parse_report({data + at, length});
    at += length;
    if (const auto* report = std::get_if<vesparo::HidReport>(&parsed)) {
      require(report->chunk_idx < report->chunk_cnt);
      auto result = vesparo::reassemble_report(reassembler, *report);
      if (const auto* message = std::get_if<vesparo::HidMessage>(&result)) {
        require(message->payload.size() % vesparo::CHUNK_DATA_LEN == 0);
        require(message->payload.size() / vesparo::CHUNK_DATA_LEN == report->chunk_cnt);
      } else if (const auto* error = std::get_if<vesparo::ReassemblyError>(&result)) {
        require(!error->text().empty());
      }
    } else {
      require(!std::get<vesparo::FrameError>(parsed).text().empty());
    }
    require(reassembler.held_bytes() <= vesparo::Reassembler::CAPACITY);
  }
  return 0;
}
