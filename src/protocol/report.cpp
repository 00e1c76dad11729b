/*
 * Encodes and checks the link's 64-byte report: a 6-byte header (type, sequence, then chunk index
 * and chunk count as little-endian u16) followed by 58 data bytes. split_into_reports cuts an
 * outgoing payload into zero-padded reports stored back to back in a single ReportBlock.
 * parse_report checks a received buffer's length, count and index and returns the first failure as
 * a FrameError.
 */
#include "protocol/report.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace vesparo {
namespace {

// Low byte first: 0x0102 is stored as 02 01.
void put_u16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t get_u16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The single header writer, shared by to_bytes and split_into_reports so that both lay out fields
// at offsets 0, 1, 2 and 4.
void write_header(std::uint8_t* at, std::uint8_t type, std::uint8_t seq, std::uint16_t chunk_idx,
                  std::uint16_t chunk_cnt) {
  at[0] = type;
  at[1] = seq;
  put_u16(at + 2, chunk_idx);
  put_u16(at + 4, chunk_cnt);
}

}  // namespace

std::array<std::uint8_t, REPORT_LEN> HidReport::to_bytes() const {
  std::array<std::uint8_t, REPORT_LEN> bytes{};
  write_header(bytes.data(), type, seq, chunk_idx, chunk_cnt);
  // The data array is exactly REPORT_LEN minus the header, so it fills the report to its end.
  std::copy(data.begin(), data.end(), bytes.begin() + REPORT_HEADER_LEN);
  return bytes;
}

FrameError FrameError::wrong_length(std::size_t received) {
  return FrameError{Kind::WrongLength, received, 0, 0};
}

FrameError FrameError::zero_chunk_count() {
  return FrameError{Kind::ZeroChunkCount, 0, 0, 0};
}

FrameError FrameError::chunk_index_out_of_range(std::uint16_t chunk_idx, std::uint16_t chunk_cnt) {
  return FrameError{Kind::ChunkIndexOutOfRange, 0, chunk_idx, chunk_cnt};
}

FrameError FrameError::payload_too_large(std::size_t payload_len) {
  return FrameError{Kind::PayloadTooLarge, payload_len, 0, 0};
}

std::string FrameError::text() const {
  switch (kind) {
    case Kind::WrongLength:
      return fmt::format("expected {}-byte report, got {}", REPORT_LEN, length);
    case Kind::ZeroChunkCount:
      return "CHUNK_CNT is 0";
    case Kind::ChunkIndexOutOfRange:
      return fmt::format("CHUNK_IDX {} out of range (CHUNK_CNT {})", chunk_idx, chunk_cnt);
    case Kind::PayloadTooLarge:
      return fmt::format("message payload of {} bytes exceeds u16 chunk count", length);
  }
  return {};
}

std::variant<ReportBlock, FrameError> split_into_reports(std::uint8_t type, std::uint8_t seq,
                                                         std::span<const std::uint8_t> payload) {
  // Past MAX_PAYLOAD_LEN the report count would no longer fit the u16 CHUNK_CNT.
  if (payload.size() > MAX_PAYLOAD_LEN) return FrameError::payload_too_large(payload.size());

  // Ceiling division with a minimum of one, so an empty payload still sends one report with
  // CHUNK_CNT 1; a 59-byte payload gives (59 + 57) / 58 = 2 reports.
  const std::size_t count =
      std::max<std::size_t>(1, (payload.size() + CHUNK_DATA_LEN - 1) / CHUNK_DATA_LEN);
  ReportBlock block(count);  // zero-filled, so the tail of the last chunk needs no work
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* at = block.report(i).data();
    write_header(at, type, seq, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(count));
    const std::size_t from = i * CHUNK_DATA_LEN;
    // The bytes left at this offset, capped at one chunk; the inner min keeps the subtraction from
    // wrapping when from exceeds the size, which only happens for an empty payload. For 59 bytes,
    // report 1 starts at 58 and takes 1.
    const std::size_t take =
        std::min(CHUNK_DATA_LEN, payload.size() - std::min(from, payload.size()));
    if (take > 0) std::memcpy(at + REPORT_HEADER_LEN, payload.data() + from, take);
  }
  return block;
}

std::variant<HidReport, FrameError> parse_report(std::span<const std::uint8_t> bytes) {
  // Checked in this order: length, then a zero count, then the index against the count.
  if (bytes.size() != REPORT_LEN) return FrameError::wrong_length(bytes.size());
  const std::uint16_t chunk_cnt = get_u16(bytes.data() + 4);
  if (chunk_cnt == 0) return FrameError::zero_chunk_count();
  const std::uint16_t chunk_idx = get_u16(bytes.data() + 2);
  if (chunk_idx >= chunk_cnt) return FrameError::chunk_index_out_of_range(chunk_idx, chunk_cnt);

  HidReport report;
  report.type = bytes[0];
  report.seq = bytes[1];
  report.chunk_idx = chunk_idx;
  report.chunk_cnt = chunk_cnt;
  // The data is copied whole, padding included; nothing here knows where the payload really ends.
  std::copy(bytes.begin() + REPORT_HEADER_LEN, bytes.end(), report.data.begin());
  return report;
}

}  // namespace vesparo
