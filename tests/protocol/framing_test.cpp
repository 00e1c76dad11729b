/*
 * Checks the report framing. split_into_reports cuts a payload into 64-byte reports: each has a
 * 6-byte header of type, sequence number, little-endian chunk index and chunk count, then 58 data
 * bytes, with the last report padded with zeros. parse_report checks a report's length, count and
 * index, in that order. reassemble_report gathers reports in a Reassembler, keyed by type and
 * sequence number, until a message completes; chunks must arrive in order from 0, and all partial
 * messages together stay under a byte cap, with the oldest dropped first.
 */
#include "protocol/framing.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace vesparo {
namespace {

// Builds a report by hand, so tests can write headers that split_into_reports never makes, such as
// a zero count or an index past the count.
std::vector<std::uint8_t> raw_report(std::uint8_t type, std::uint8_t seq, std::uint16_t idx,
                                     std::uint16_t cnt, std::uint8_t fill = 0) {
  std::vector<std::uint8_t> bytes(REPORT_LEN, fill);
  bytes[0] = type;
  bytes[1] = seq;
  // Index and count are stored little-endian, low byte first.
  bytes[2] = idx & 0xFF;
  bytes[3] = idx >> 8;
  bytes[4] = cnt & 0xFF;
  bytes[5] = cnt >> 8;
  return bytes;
}

std::vector<std::uint8_t> counting_payload(std::size_t length) {
  std::vector<std::uint8_t> payload(length);
  // Each byte depends on its position (i · 7 + 1, wrapping at 256), so a chunk out of place
  // changes the gathered bytes.
  for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return payload;
}

struct SplitCase {
  std::size_t payload_len;
  std::size_t reports;
  // The expected count field, as its low and high byte.
  std::array<std::uint8_t, 2> chunk_cnt_bytes;
};

TEST(SplitIntoReports, CutsPayloadIntoLittleEndianNumberedChunksWithZeroFill) {
  // An empty payload still makes one report, and 59 bytes need two. 300 · 58 bytes give a count of
  // 300 = 0x012C, sent as 0x2C, 0x01, and MAX_PAYLOAD_LEN fills the whole 16-bit count, 65535.
  const SplitCase cases[] = {
      {0, 1, {1, 0}},
      {58, 1, {1, 0}},
      {59, 2, {2, 0}},
      {174, 3, {3, 0}},
      {300 * 58, 300, {0x2C, 0x01}},
      {MAX_PAYLOAD_LEN, 65535, {0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload_len);
    const auto payload = counting_payload(c.payload_len);
    auto result = split_into_reports(0x12, 9, payload);
    ASSERT_TRUE(std::holds_alternative<ReportBlock>(result));
    const auto& block = std::get<ReportBlock>(result);
    ASSERT_EQ(block.count(), c.reports);
    EXPECT_EQ(block.bytes().size(), c.reports * REPORT_LEN);

    std::vector<std::uint8_t> gathered;
    for (std::size_t i = 0; i < block.count(); ++i) {
      const auto report = block.report(i);
      EXPECT_EQ(report[0], 0x12);
      EXPECT_EQ(report[1], 9);
      EXPECT_EQ(report[2] | (report[3] << 8), static_cast<int>(i));
      EXPECT_EQ(report[4], c.chunk_cnt_bytes[0]);
      EXPECT_EQ(report[5], c.chunk_cnt_bytes[1]);
      // The data starts after the 6-byte header.
      gathered.insert(gathered.end(), report.begin() + 6, report.end());
    }
    auto expected = payload;
    // The last chunk is zero-filled up to a whole chunk: 59 bytes come back as 116, and 57 of
    // those are zero.
    expected.resize(c.reports * CHUNK_DATA_LEN, 0);
    EXPECT_EQ(gathered, expected);
  }
}

TEST(SplitIntoReports, RefusesPayloadBeyondLargestMessage) {
  const std::vector<std::uint8_t> payload(MAX_PAYLOAD_LEN + 1);
  // One byte more than 65535 chunks of 58, that is 3801031, would need a count beyond 16 bits.
  auto result = split_into_reports(0x12, 0, payload);
  ASSERT_TRUE(std::holds_alternative<FrameError>(result));
  EXPECT_EQ(std::get<FrameError>(result).text(),
            "message payload of 3801031 bytes exceeds u16 chunk count");
}

struct ParseCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* error;  // nullptr: accepted
};

TEST(ParseReport, ChecksLengthThenCountThenIndex) {
  // A length error comes first for any size other than 64, and a zero count is refused whatever
  // the index. An index must be below the count; 0x0102 against 0x0101 reading as 258 and 257
  // shows that both are decoded low byte first.
  const ParseCase cases[] = {
      {"63 bytes", std::vector<std::uint8_t>(63, 0), "expected 64-byte report, got 63"},
      {"65 bytes", std::vector<std::uint8_t>(65, 1), "expected 64-byte report, got 65"},
      {"1 byte", std::vector<std::uint8_t>(1, 0), "expected 64-byte report, got 1"},
      {"count 0 index 0", raw_report(0x91, 1, 0, 0), "CHUNK_CNT is 0"},
      {"count 0 index 5", raw_report(0x91, 1, 5, 0), "CHUNK_CNT is 0"},
      {"index equals count", raw_report(0x91, 1, 3, 3), "CHUNK_IDX 3 out of range (CHUNK_CNT 3)"},
      {"index beyond count, little-endian", raw_report(0x91, 1, 0x0102, 0x0101),
       "CHUNK_IDX 258 out of range (CHUNK_CNT 257)"},
      {"last index", raw_report(0x91, 1, 65534, 65535), nullptr},
      {"single", raw_report(0x91, 1, 0, 1), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_report(c.bytes);
    if (c.error) {
      ASSERT_TRUE(std::holds_alternative<FrameError>(result));
      EXPECT_EQ(std::get<FrameError>(result).text(), c.error);
    } else {
      ASSERT_TRUE(std::holds_alternative<HidReport>(result));
    }
  }
}

TEST(ParseReport, DecodesEveryField) {
  // Every field has a distinct value, so a swapped or wrongly decoded field shows up, and to_bytes
  // must give back the input unchanged.
  auto bytes = raw_report(0xC2, 200, 0x0102, 0x0304, 0xAB);
  auto result = parse_report(bytes);
  ASSERT_TRUE(std::holds_alternative<HidReport>(result));
  const auto& report = std::get<HidReport>(result);
  EXPECT_EQ(report.type, 0xC2);
  EXPECT_EQ(report.seq, 200);
  EXPECT_EQ(report.chunk_idx, 0x0102);
  EXPECT_EQ(report.chunk_cnt, 0x0304);
  for (auto byte : report.data) EXPECT_EQ(byte, 0xAB);
  const auto round_trip = report.to_bytes();
  EXPECT_TRUE(std::equal(round_trip.begin(), round_trip.end(), bytes.begin(), bytes.end()));
}

// One step of a reassembly script: a report in, and what comes out.
struct Step {
  std::uint8_t type;
  std::uint8_t seq;
  std::uint16_t idx;
  std::uint16_t cnt;
  std::string outcome;  // "incomplete", "complete <payload bytes>", or the error text
};

// Reduces a result to text: the error's own text, or "complete" followed by the payload length
// only.
std::string describe(const ReassemblyResult& result) {
  if (std::holds_alternative<Incomplete>(result)) return "incomplete";
  if (const auto* error = std::get_if<ReassemblyError>(&result)) return error->text();
  const auto& message = std::get<HidMessage>(result);
  return "complete " + std::to_string(message.payload.size());
}

HidReport report_of(std::uint8_t type, std::uint8_t seq, std::uint16_t idx, std::uint16_t cnt) {
  // std::get throws if parsing fails, so every script step must carry a valid header; the data
  // bytes are all 0x5A.
  return std::get<HidReport>(parse_report(raw_report(type, seq, idx, cnt, 0x5A)));
}

struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(ReassembleReport, FollowsTheRulesForEachKey) {
  // Each key, a pair of type and sequence number, must see chunk 0 and then each index in turn. A
  // count-1 report completes at once and throws away any partial of its key. A wrong index or
  // count ends the partial, so its later chunks arrive without chunk 0. A count change is reported
  // before a wrong index, and other keys are not affected.
  const ScriptCase cases[] = {
      {"three reports in order",
       {{0x91, 1, 0, 3, "incomplete"},
        {0x91, 1, 1, 3, "incomplete"},
        {0x91, 1, 2, 3, "complete 174"}}},
      {"single report completes at once", {{0x91, 1, 0, 1, "complete 58"}}},
      {"single report silently discards partial of its key",
       {{0x91, 1, 0, 3, "incomplete"},
        {0x91, 1, 0, 1, "complete 58"},
        {0x91, 1, 1, 3, "chunk 1 of TYPE 0x91 SEQ 1 arrived without chunk 0"}}},
      {"missing first chunk",
       {{0x91, 4, 1, 3, "chunk 1 of TYPE 0x91 SEQ 4 arrived without chunk 0"}}},
      {"chunk 0 again loses the message",
       {{0x91, 2, 0, 5, "incomplete"},
        {0x91, 2, 1, 5, "incomplete"},
        {0x91, 2, 0, 5, "TYPE 0x91 SEQ 2: expected chunk 2, got 0"},
        {0x91, 2, 1, 5, "chunk 1 of TYPE 0x91 SEQ 2 arrived without chunk 0"}}},
      {"repeated chunk",
       {{0x91, 2, 0, 5, "incomplete"},
        {0x91, 2, 1, 5, "incomplete"},
        {0x91, 2, 1, 5, "TYPE 0x91 SEQ 2: expected chunk 2, got 1"}}},
      {"skipped chunk loses the message, even one that would end it",
       {{0x91, 2, 0, 5, "incomplete"},
        {0x91, 2, 1, 5, "incomplete"},
        {0x91, 2, 3, 5, "TYPE 0x91 SEQ 2: expected chunk 2, got 3"},
        {0x91, 2, 2, 5, "chunk 2 of TYPE 0x91 SEQ 2 arrived without chunk 0"},
        {0x91, 3, 0, 3, "incomplete"},
        {0x91, 3, 2, 3, "TYPE 0x91 SEQ 3: expected chunk 1, got 2"}}},
      {"count change wins over a wrong index",
       {{0x91, 2, 0, 5, "incomplete"},
        {0x91, 2, 3, 6, "TYPE 0x91 SEQ 2: CHUNK_CNT changed 5 -> 6"},
        {0x91, 2, 1, 5, "chunk 1 of TYPE 0x91 SEQ 2 arrived without chunk 0"}}},
      {"type below 0x10 and upper-case digits",
       {{0x0A, 3, 2, 4, "chunk 2 of TYPE 0x0A SEQ 3 arrived without chunk 0"},
        {0xC2, 3, 2, 4, "chunk 2 of TYPE 0xC2 SEQ 3 arrived without chunk 0"}}},
      {"same type, two SEQs interleaved",
       {{0x91, 1, 0, 2, "incomplete"},
        {0x91, 2, 0, 3, "incomplete"},
        {0x91, 2, 1, 3, "incomplete"},
        {0x91, 1, 1, 2, "complete 116"},
        {0x91, 2, 2, 3, "complete 174"}}},
      {"an error leaves other keys untouched",
       {{0xD0, 0, 0, 3, "incomplete"},
        {0x91, 7, 0, 2, "incomplete"},
        {0x91, 7, 0, 2, "TYPE 0x91 SEQ 7: expected chunk 1, got 0"},
        {0xD0, 0, 1, 3, "incomplete"},
        {0xD0, 0, 2, 3, "complete 174"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reassembler for each case keeps partials from carrying over between scripts.
    Reassembler reassembler;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const auto& step = c.steps[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(describe(reassemble_report(reassembler,
                                           report_of(step.type, step.seq, step.idx, step.cnt))),
                step.outcome);
    }
  }
}

// One reassembler serves every length, so each completed message must leave no partial and no
// bytes held. The lengths sit at the 58- and 116-byte chunk edges; 0 bytes still make one report,
// and 65536 bytes need 1130.
TEST(ReassembleReport, RoundTripsSplitMessagesOfManyLengths) {
  std::mt19937 random(42);
  Reassembler reassembler;
  for (std::size_t length : {0u, 1u, 57u, 58u, 59u, 115u, 116u, 117u, 1000u, 4096u, 65536u}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> payload(length);
    for (auto& byte : payload) byte = static_cast<std::uint8_t>(random());
    const auto block = std::get<ReportBlock>(split_into_reports(0xA5, 77, payload));
    ReassemblyResult last = Incomplete{};
    for (std::size_t i = 0; i < block.count(); ++i) {
      if (i > 0) {
        // Every report before the last must leave the message incomplete.
        ASSERT_TRUE(std::holds_alternative<Incomplete>(last));
      }
      last = reassemble_report(reassembler, std::get<HidReport>(parse_report(block.report(i))));
    }
    ASSERT_TRUE(std::holds_alternative<HidMessage>(last));
    const auto& message = std::get<HidMessage>(last);
    EXPECT_EQ(message.type, 0xA5);
    EXPECT_EQ(message.seq, 77);
    payload.resize(block.count() * CHUNK_DATA_LEN, 0);
    EXPECT_EQ(message.payload, payload);
    EXPECT_EQ(reassembler.partial_count(), 0u);
    EXPECT_EQ(reassembler.held_bytes(), 0u);
  }
}

TEST(ReassembleReport, PartialMessagesGrowOnlyAsReportsArrive) {
  Reassembler reassembler;
  // A first chunk announcing the largest message reserves nothing beyond what arrived.
  EXPECT_TRUE(std::holds_alternative<Incomplete>(
      reassemble_report(reassembler, report_of(0x91, 0, 0, 65535))));
  // Only the 58 bytes received are held, not room for all 65535 chunks.
  EXPECT_EQ(reassembler.held_bytes(), CHUNK_DATA_LEN);
}

TEST(ReassembleReport, DropsOldestPartialMessageWhenAllTogetherExceedTheCap) {
  Reassembler reassembler;
  // A (oldest) holds all but one chunk of the largest message; B starts next to it.
  for (std::uint16_t i = 0; i < 65534; ++i)
    ASSERT_TRUE(std::holds_alternative<Incomplete>(
        reassemble_report(reassembler, report_of(0xBF, 1, i, 65535))));
  // 65534 chunks of 58 bytes are 3800972 bytes, one chunk under the cap of 65535 · 58 = 3801030.
  ASSERT_EQ(reassembler.held_bytes(), Reassembler::CAPACITY - CHUNK_DATA_LEN);
  EXPECT_EQ(describe(reassemble_report(reassembler, report_of(0x91, 2, 0, 3))), "incomplete");
  // B's first chunk brings the total exactly to the cap, which is allowed.
  EXPECT_EQ(reassembler.held_bytes(), Reassembler::CAPACITY);

  // B's next chunk needs room: A goes, B keeps its chunk.
  EXPECT_EQ(describe(reassemble_report(reassembler, report_of(0x91, 2, 1, 3))),
            "TYPE 0xBF SEQ 1: dropped after 65534 of 65535 chunks, partial messages over 3801030 "
            "bytes");
  // Dropping A makes room for B's second chunk, which is kept, so B is the one partial left.
  EXPECT_EQ(reassembler.partial_count(), 1u);
  EXPECT_EQ(describe(reassemble_report(reassembler, report_of(0x91, 2, 2, 3))), "complete 174");
  // A's last chunk now finds no partial for its key.
  EXPECT_EQ(describe(reassemble_report(reassembler, report_of(0xBF, 1, 65534, 65535))),
            "chunk 65534 of TYPE 0xBF SEQ 1 arrived without chunk 0");
  EXPECT_EQ(reassembler.held_bytes(), 0u);
}

TEST(ReassembleReport, TheLargestMessageCompletesWithinTheCap) {
  Reassembler reassembler;
  EXPECT_EQ(describe(reassemble_report(reassembler, report_of(0x91, 3, 0, 2))), "incomplete");
  std::vector<std::string> errors;
  ReassemblyResult last = Incomplete{};
  for (std::uint32_t i = 0; i < 65535; ++i) {
    // Before A's last chunk, B's 58 bytes and A's 65534 chunks fill the cap exactly.
    last = reassemble_report(reassembler, report_of(0xBF, 1, static_cast<std::uint16_t>(i), 65535));
    if (const auto* error = std::get_if<ReassemblyError>(&last)) errors.push_back(error->text());
  }
  // Together they fill the cap exactly; the finishing chunk leaves the partials, so it needs
  // no room and nothing is dropped.
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(describe(last), "complete 3801030");
  // B's single chunk is all that remains.
  EXPECT_EQ(reassembler.partial_count(), 1u);
  EXPECT_EQ(reassembler.held_bytes(), CHUNK_DATA_LEN);
}

}  // namespace
}  // namespace vesparo
