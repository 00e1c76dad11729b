#pragma once
// The 64-byte report that the pedal's link carries, and how a message is cut into
// reports and how one received report is checked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vesparo {

inline constexpr std::size_t REPORT_LEN = 64;
inline constexpr std::size_t REPORT_HEADER_LEN = 6;
inline constexpr std::size_t CHUNK_DATA_LEN = REPORT_LEN - REPORT_HEADER_LEN;  // 58
inline constexpr std::size_t MAX_CHUNK_CNT = 65535;
inline constexpr std::size_t MAX_PAYLOAD_LEN = MAX_CHUNK_CNT * CHUNK_DATA_LEN;  // 3,801,030

// One decoded report. On the wire: TYPE, SEQ, CHUNK_IDX (u16 LE), CHUNK_CNT (u16 LE), 58 data
// bytes.
struct HidReport {
  std::uint8_t type = 0;
  std::uint8_t seq = 0;
  std::uint16_t chunk_idx = 0;
  std::uint16_t chunk_cnt = 0;
  std::array<std::uint8_t, CHUNK_DATA_LEN> data{};

  std::array<std::uint8_t, REPORT_LEN> to_bytes() const;
  bool operator==(const HidReport&) const = default;
};

// One whole message. After reassembly the payload is CHUNK_CNT x 58 bytes, zero fill included.
struct HidMessage {
  std::uint8_t type = 0;
  std::uint8_t seq = 0;
  std::vector<std::uint8_t> payload;

  bool operator==(const HidMessage&) const = default;
};

struct FrameError {
  enum class Kind { WrongLength, ZeroChunkCount, ChunkIndexOutOfRange, PayloadTooLarge };

  Kind kind = Kind::WrongLength;
  std::size_t length = 0;  // bytes received (WrongLength) or payload length (PayloadTooLarge)
  std::uint16_t chunk_idx = 0;
  std::uint16_t chunk_cnt = 0;

  static FrameError wrong_length(std::size_t received);
  static FrameError zero_chunk_count();
  static FrameError chunk_index_out_of_range(std::uint16_t chunk_idx, std::uint16_t chunk_cnt);
  static FrameError payload_too_large(std::size_t payload_len);

  std::string text() const;
  bool operator==(const FrameError&) const = default;
};

// The reports of one outgoing message, back to back in one allocation.
class ReportBlock {
 public:
  explicit ReportBlock(std::size_t report_count) : bytes_(report_count * REPORT_LEN) {}

  std::size_t count() const { return bytes_.size() / REPORT_LEN; }
  std::span<const std::uint8_t, REPORT_LEN> report(std::size_t index) const {
    return std::span<const std::uint8_t, REPORT_LEN>(bytes_.data() + index * REPORT_LEN,
                                                     REPORT_LEN);
  }
  std::span<std::uint8_t, REPORT_LEN> report(std::size_t index) {
    return std::span<std::uint8_t, REPORT_LEN>(bytes_.data() + index * REPORT_LEN, REPORT_LEN);
  }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::variant<ReportBlock, FrameError> split_into_reports(std::uint8_t type, std::uint8_t seq,
                                                         std::span<const std::uint8_t> payload);

// `bytes` is what one read returned (a read of no bytes is not passed in).
std::variant<HidReport, FrameError> parse_report(std::span<const std::uint8_t> bytes);

}  // namespace vesparo
