/*
 * Rebuilds multi-report messages one chunk at a time, keeping one partial message per type and
 * sequence number packed into a 16-bit key. Three structures stay in step: the partials
 * themselves, an age index whose smallest entry is the oldest partial, and a running byte total
 * checked against CAPACITY before each chunk is stored. Every feed returns exactly one of
 * Incomplete, an error or a finished message. Any error except a capacity eviction also discards
 * the partial it concerns.
 */
#include "protocol/reassembly.hpp"

#include <fmt/format.h>

#include <optional>

namespace vesparo {

std::string ReassemblyError::text() const {
  switch (kind) {
    case Kind::MissingFirstChunk:
      return fmt::format("chunk {} of TYPE 0x{:02X} SEQ {} arrived without chunk 0", chunk_idx,
                         type, seq);
    case Kind::UnexpectedChunk:
      return fmt::format("TYPE 0x{:02X} SEQ {}: expected chunk {}, got {}", type, seq, expected_idx,
                         chunk_idx);
    case Kind::ChunkCountChanged:
      return fmt::format("TYPE 0x{:02X} SEQ {}: CHUNK_CNT changed {} -> {}", type, seq, old_cnt,
                         new_cnt);
    case Kind::CapacityExceeded:
      return fmt::format(
          "TYPE 0x{:02X} SEQ {}: dropped after {} of {} chunks, partial messages over {} bytes",
          type, seq, chunk_idx, old_cnt, Reassembler::CAPACITY);
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}

// Does nothing for a key with no partial, so callers may discard without looking first.
void Reassembler::discard(Key key) {
  auto found = partials_.find(key);
  if (found == partials_.end()) return;
  held_bytes_ -= found->second.data.size();
  by_age_.erase(found->second.age);
  partials_.erase(found);
}

ReassemblyError Reassembler::evict_oldest() {
  // Ages only grow, so the first age entry is the oldest partial; callers only get here when the
  // held bytes are near CAPACITY, so at least one partial exists.
  const Key key = by_age_.begin()->second;
  const PartialMessage& oldest = partials_.at(key);
  ReassemblyError error;
  error.kind = ReassemblyError::Kind::CapacityExceeded;
  // Unpacks key_of: type in the high byte, sequence in the low byte, so key 0x1234 gives type
  // 0x12, SEQ 0x34.
  error.type = static_cast<std::uint8_t>(key >> 8);
  error.seq = static_cast<std::uint8_t>(key & 0xFF);
  error.chunk_idx = oldest.next_idx;
  error.old_cnt = oldest.chunk_cnt;
  discard(key);
  return error;
}

ReassemblyResult Reassembler::feed(const HidReport& report) {
  const Key key = key_of(report.type, report.seq);
  auto error_of = [&](ReassemblyError::Kind kind) {
    ReassemblyError error;
    error.kind = kind;
    error.type = report.type;
    error.seq = report.seq;
    error.chunk_idx = report.chunk_idx;
    return error;
  };

  // A one-report message is returned at once and silently replaces any unfinished message under
  // the same type and sequence.
  if (report.chunk_cnt == 1) {
    discard(key);
    return HidMessage{report.type, report.seq,
                      std::vector<std::uint8_t>(report.data.begin(), report.data.end())};
  }

  auto found = partials_.find(key);
  if (found == partials_.end()) {
    // Only chunk 0 may open a new partial.
    if (report.chunk_idx != 0) return error_of(ReassemblyError::Kind::MissingFirstChunk);
    std::optional<ReassemblyError> evicted;
    // Eviction happens before the new partial is inserted, so it can never drop the new one; the
    // report is still kept, and the eviction error is returned in place of Incomplete.
    if (held_bytes_ + CHUNK_DATA_LEN > CAPACITY) evicted = evict_oldest();
    PartialMessage partial;
    partial.data.assign(report.data.begin(), report.data.end());
    partial.chunk_cnt = report.chunk_cnt;
    partial.next_idx = 1;
    partial.age = next_age_++;
    by_age_.emplace(partial.age, key);
    partials_.emplace(key, std::move(partial));
    // Every report carries exactly CHUNK_DATA_LEN data bytes, so this total equals the sum of the
    // partials' buffer sizes.
    held_bytes_ += CHUNK_DATA_LEN;
    if (evicted) return *evicted;
    return Incomplete{};
  }

  PartialMessage& partial = found->second;
  // On a count or index mismatch the partial and this report are both dropped.
  if (report.chunk_cnt != partial.chunk_cnt) {
    ReassemblyError error = error_of(ReassemblyError::Kind::ChunkCountChanged);
    error.old_cnt = partial.chunk_cnt;
    error.new_cnt = report.chunk_cnt;
    discard(key);
    return error;
  }
  if (report.chunk_idx != partial.next_idx) {
    ReassemblyError error = error_of(ReassemblyError::Kind::UnexpectedChunk);
    error.expected_idx = partial.next_idx;
    discard(key);
    return error;
  }

  // With chunk_cnt 3, chunks 0 and 1 are held and next_idx is 2, so 2 + 1 == 3 completes it.
  const bool completes = partial.next_idx + 1 == partial.chunk_cnt;
  if (completes) {
    // The finished buffer becomes the payload without a copy.
    HidMessage message{report.type, report.seq, std::move(partial.data)};
    message.payload.insert(message.payload.end(), report.data.begin(), report.data.end());
    // The total never counted the final chunk, so only the bytes held before it are removed: for 3
    // chunks the payload is 174 bytes and 116 are subtracted.
    held_bytes_ -= message.payload.size() - CHUNK_DATA_LEN;
    by_age_.erase(partial.age);
    partials_.erase(found);
    return message;
  }

  std::optional<ReassemblyError> evicted;
  if (held_bytes_ + CHUNK_DATA_LEN > CAPACITY) {
    evicted = evict_oldest();
    // When this message is itself the oldest it is evicted, and the report that would have
    // extended it is dropped.
    if (evicted->type == report.type && evicted->seq == report.seq) return *evicted;
  }
  // `partial` may have been invalidated by the eviction's erase only if it was the one erased.
  PartialMessage& growing = partials_.at(key);
  growing.data.insert(growing.data.end(), report.data.begin(), report.data.end());
  ++growing.next_idx;
  held_bytes_ += CHUNK_DATA_LEN;
  if (evicted) return *evicted;
  return Incomplete{};
}

}  // namespace vesparo
