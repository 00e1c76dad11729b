/*
 * Converts between messages and 64-byte reports. Each report has a six-byte header (type, SEQ,
 * then chunk index and chunk count, both little-endian) followed by 58 data bytes. split_message
 * cuts an outgoing message into reports. RequestAssembler rebuilds incoming messages, keeping one
 * partial per type and SEQ pair between calls, so reports of different requests may interleave.
 */
#include "sim_framing.hpp"

#include <algorithm>
#include <cstring>

namespace vesparo::pedalsim {

Report make_report(std::uint8_t type, std::uint8_t seq, std::uint16_t chunk_index,
                   std::uint16_t chunk_count, const std::uint8_t* data, std::size_t data_size) {
  Report report{};
  report[0] = type;
  report[1] = seq;
  report[2] = static_cast<std::uint8_t>(chunk_index & 0xFF);
  report[3] = static_cast<std::uint8_t>(chunk_index >> 8);
  report[4] = static_cast<std::uint8_t>(chunk_count & 0xFF);
  report[5] = static_cast<std::uint8_t>(chunk_count >> 8);
  // Data past 58 bytes is ignored, and unused bytes stay zero.
  if (data_size > 0) std::memcpy(report.data() + 6, data, std::min(data_size, CHUNK_DATA_SIZE));
  return report;
}

std::vector<Report> split_message(const Message& message) {
  constexpr std::size_t MAX_CHUNKS = 0xFFFF;
  std::size_t chunks = (message.payload.size() + CHUNK_DATA_SIZE - 1) / CHUNK_DATA_SIZE;
  // An empty payload still yields one report with zero data.
  chunks = std::clamp<std::size_t>(chunks, 1, MAX_CHUNKS);
  std::vector<Report> reports;
  reports.reserve(chunks);
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t start = i * CHUNK_DATA_SIZE;
    const std::size_t size = start < message.payload.size()
                                 ? std::min(CHUNK_DATA_SIZE, message.payload.size() - start)
                                 : 0;
    reports.push_back(make_report(message.type, message.seq, static_cast<std::uint16_t>(i),
                                  static_cast<std::uint16_t>(chunks),
                                  size ? message.payload.data() + start : nullptr, size));
  }
  return reports;
}

std::optional<Message> RequestAssembler::feed(const Report& report) {
  const std::uint8_t type = report[0];
  const std::uint8_t seq = report[1];
  const auto index = static_cast<std::uint16_t>(report[2] | (report[3] << 8));
  const auto count = static_cast<std::uint16_t>(report[4] | (report[5] << 8));
  // A report with count 0, or with an index at or past the count, is dropped.
  if (count == 0 || index >= count) return std::nullopt;
  const auto key = std::make_pair(type, seq);
  const auto data_begin = report.begin() + 6;

  // A single-chunk report completes at once and discards any partial under the same type and SEQ.
  if (count == 1) {
    partials_.erase(key);
    // Assembled payloads keep each chunk's full 58 bytes, padding included, so a 259-byte write
    // arrives as 290 bytes.
    return Message{type, seq, std::vector<std::uint8_t>(data_begin, report.end())};
  }
  auto found = partials_.find(key);
  if (found == partials_.end()) {
    // A multi-chunk message must begin at index 0.
    if (index != 0) return std::nullopt;
    Partial partial;
    partial.chunk_count = count;
    partial.next_index = 1;
    partial.data.assign(data_begin, report.end());
    partials_.emplace(key, std::move(partial));
    return std::nullopt;
  }
  Partial& partial = found->second;
  // Any report that is not the next index under the same count discards the data gathered so far.
  if (partial.chunk_count != count || partial.next_index != index) {
    partials_.erase(found);
    return std::nullopt;
  }
  partial.data.insert(partial.data.end(), data_begin, report.end());
  if (++partial.next_index < partial.chunk_count) return std::nullopt;
  Message message{type, seq, std::move(partial.data)};
  partials_.erase(found);
  return message;
}

}  // namespace vesparo::pedalsim
