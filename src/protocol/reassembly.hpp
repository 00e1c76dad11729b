#pragma once
// Gathers the reports of incoming messages back into whole messages, one partial
// message per (TYPE, SEQ).

#include "protocol/report.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vesparo {

struct ReassemblyError {
  enum class Kind { MissingFirstChunk, UnexpectedChunk, ChunkCountChanged, CapacityExceeded };

  Kind kind = Kind::MissingFirstChunk;
  std::uint8_t type = 0;
  std::uint8_t seq = 0;
  std::uint16_t chunk_idx = 0;     // the report's CHUNK_IDX; chunks held (CapacityExceeded)
  std::uint16_t expected_idx = 0;  // UnexpectedChunk
  std::uint16_t old_cnt = 0;       // ChunkCountChanged; the dropped message's CHUNK_CNT
  std::uint16_t new_cnt = 0;       // ChunkCountChanged

  std::string text() const;
  bool operator==(const ReassemblyError&) const = default;
};

// The report was taken; its message is not complete yet.
struct Incomplete {
  bool operator==(const Incomplete&) const = default;
};

using ReassemblyResult = std::variant<Incomplete, ReassemblyError, HidMessage>;

// Belongs to one I/O thread; needs no lock. Partial messages grow as their reports arrive,
// and all of them together hold at most CAPACITY bytes (room for the largest legal message):
// a pedal that announces huge counts cannot make the host reserve memory it never fills.
class Reassembler {
 public:
  static constexpr std::size_t CAPACITY = MAX_PAYLOAD_LEN;

  ReassemblyResult feed(const HidReport& report);

  std::size_t partial_count() const { return partials_.size(); }
  std::size_t held_bytes() const { return held_bytes_; }

 private:
  struct PartialMessage {
    std::vector<std::uint8_t> data;
    std::uint16_t chunk_cnt = 0;
    std::uint16_t next_idx = 0;
    std::uint64_t age = 0;
  };
  using Key = std::uint16_t;

  static Key key_of(std::uint8_t type, std::uint8_t seq) {
    return static_cast<Key>((type << 8) | seq);
  }
  void discard(Key key);
  // Makes room for one more chunk by dropping the oldest partial message.
  ReassemblyError evict_oldest();

  std::unordered_map<Key, PartialMessage> partials_;
  std::map<std::uint64_t, Key> by_age_;
  std::uint64_t next_age_ = 0;
  std::size_t held_bytes_ = 0;
};

// Feeds one checked report. When room had to be made, the result is the CapacityExceeded error
// of the dropped message; the report itself was still taken unless it belonged to that message.
inline ReassemblyResult reassemble_report(Reassembler& reassembler, const HidReport& report) {
  return reassembler.feed(report);
}

}  // namespace vesparo
