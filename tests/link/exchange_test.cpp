/*
 * Tests hid_exchange and its helpers against a ScriptedLink that plays the I/O loop. Each test
 * starts an exchange, reads the requests the link saw, answers them with reply_to, and then checks
 * the result and the PendingTable. The table maps each sequence number to its waiting sender and
 * the reply type it expects, and next_seq marks where the search for a free number starts. The
 * helpers below read and preload the table under its lock. Blocking exchanges run on std::async so
 * the test thread can answer them.
 */
#include "lib/link/exchange.hpp"
#include "scripted_link.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace vesparo {
namespace {

using namespace std::chrono_literals;
using testing::poison;
using testing::reply_to;
using testing::ScriptedLink;

const std::vector<std::uint8_t> SLOT_5{5};

// Captures state by reference, so the LinkState must outlive the future. The payload is moved into
// the lambda, so the caller's vector may go away.
std::future<Result<HidMessage>> exchange_async(LinkState& state, std::uint8_t type,
                                               std::vector<std::uint8_t> payload,
                                               std::chrono::milliseconds timeout = 5s) {
  return std::async(std::launch::async, [&state, type, payload = std::move(payload), timeout] {
    return hid_exchange(state, type, payload, timeout);
  });
}

// Both readers take the table lock, so they see what a finished exchange left behind.
std::uint8_t next_seq_of(PendingTable& table) {
  return (*table.lock())->next_seq;
}
std::size_t pending_count(PendingTable& table) {
  return (*table.lock())->pending.size();
}

// Preloads pending entries that expect type 0x91 and sets next_seq, so a test can start from any
// point in the sequence. The receiver is dropped at the end of each iteration; only the entry's
// presence matters.
void hold_seqs(PendingTable& table, std::initializer_list<int> seqs, std::uint8_t next_seq) {
  auto locked = table.lock();
  for (int seq : seqs) {
    auto [sender, receiver] = make_reply_channel();
    (*locked)->pending.emplace(static_cast<std::uint8_t>(seq),
                               PendingEntry{std::move(sender), 0x91});
  }
  (*locked)->next_seq = next_seq;
}

TEST(ReplyStatus, ReadsByteZeroAndNamesEveryValue) {
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0, "Ok"},           {1, "BadArg"},      {2, "CrcError"},   {3, "Busy"},
      {4, "StorageError"}, {5, "Unsupported"}, {7, "Unknown(7)"}, {255, "Unknown(255)"},
  };
  // Only byte 0 carries the status, since the other 57 bytes are zero. Bytes without a name print
  // as Unknown followed by their decimal value.
  for (const auto& [byte, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReplyStatus::from_byte(byte).text(), text);
    std::vector<std::uint8_t> payload(58, 0);
    payload[0] = byte;
    auto checked = check_reply_status(payload);
    if (byte == 0) {
      EXPECT_TRUE(checked.ok());
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), std::string("device returned ") + text);
    }
  }
  // An empty payload has no status byte, so it gets its own error.
  EXPECT_EQ(check_reply_status({}).error(), "device returned an empty reply");
}

TEST(NoResponseError, NamesTypeSeqAndTimeOutInShortFormAndDropsTheEntry) {
  struct Case {
    std::uint8_t type;
    std::uint8_t seq;
    std::chrono::nanoseconds timeout;
    const char* text;
  };
  // Time-outs use the short duration text, so 1500ms prints as 1.5s. The seq's entry is removed,
  // so a later reply finds nothing.
  const Case cases[] = {
      {0x11, 5, 500ms, "no response to request 0x11 (SEQ 5) within 500ms"},
      {0x18, 6, 800ms, "no response to request 0x18 (SEQ 6) within 800ms"},
      {0x12, 7, 3s, "no response to request 0x12 (SEQ 7) within 3s"},
      {0x3F, 8, 5s, "no response to request 0x3F (SEQ 8) within 5s"},
      {0x0A, 255, 1500ms, "no response to request 0x0A (SEQ 255) within 1.5s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PendingTable table;
    hold_seqs(table, {c.seq}, 0);
    EXPECT_EQ(no_response_error(table, c.type, c.seq, c.timeout).text, c.text);
    EXPECT_EQ(pending_count(table), 0u);
  }
}

TEST(ShortDurationText, WritesSecondsFromOneSecondUpAndMillisecondsBelow) {
  // From one second up the value is written in seconds without trailing zeros, so 1001ms is
  // 1.001s. Below that a smaller unit is used: 1500us is 1.5ms, 20us gets the micro sign, and zero
  // is 0ns.
  const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
      {500ms, "500ms"},    {800ms, "800ms"},   {3s, "3s"},   {5s, "5s"},
      {1500ms, "1.5s"},    {1001ms, "1.001s"}, {1ms, "1ms"}, {1500us, "1.5ms"},
      {20us, "20\u00B5s"}, {0ns, "0ns"},
  };
  for (const auto& [duration, text] : cases) EXPECT_EQ(short_duration_text(duration), text);
}

TEST(HidExchange, DeliversTheMatchingReplyWithItsZeroFill) {
  LinkState state;
  ScriptedLink link(state);
  auto result = exchange_async(state, 0x11, SLOT_5);
  const auto requests = link.wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].type, 0x11);
  EXPECT_EQ(requests[0].seq, 0);
  // The one-byte payload arrives zero-filled to 58 bytes.
  std::vector<std::uint8_t> expected_request(58, 0);
  expected_request[0] = 5;
  EXPECT_EQ(requests[0].payload, expected_request);

  // The 200-byte reply is delivered whole, even though it is longer than one report, and its entry
  // is gone once it is delivered.
  std::vector<std::uint8_t> reply_payload(200, 0xAB);
  EXPECT_TRUE(link.reply(reply_to(requests[0], reply_payload)));
  auto reply = result.get();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->type, 0x91);
  EXPECT_EQ(reply->seq, 0);
  EXPECT_EQ(reply->payload, reply_payload);
  EXPECT_EQ(pending_count(link.table()), 0u);
}

TEST(HidExchange, SendsAnEmptyPayloadAsOneZeroReport) {
  LinkState state;
  ScriptedLink link(state);
  auto result = exchange_async(state, 0x02, {});
  const auto requests = link.wait_for_requests(1);
  // An empty payload still sends one report's 58 zero bytes.
  EXPECT_EQ(requests.at(0).payload, std::vector<std::uint8_t>(58, 0));
  link.reply(reply_to(requests[0], {}));
  EXPECT_TRUE(result.get().ok());
}

TEST(HidExchange, ChoosesSequenceNumbersInTurnSkippingPendingOnesAndWrapping) {
  struct Case {
    const char* name;
    std::initializer_list<int> held;
    std::uint8_t next_seq;
    std::vector<int> expected_seqs;
    std::uint8_t next_seq_after;
  };
  // Numbers are handed out starting at next_seq, skipping held ones and wrapping from 255 to 0,
  // and next_seq ends one past the last number used. For example, held {255,0} with next_seq 255
  // gives 1 and leaves next_seq at 2.
  const Case cases[] = {
      {"fresh connection", {}, 0, {0, 1, 2}, 3},
      {"wraps after 255", {}, 254, {254, 255, 0}, 1},
      {"skips 7 and 8", {7, 8}, 7, {9, 10}, 11},
      {"skips across the wrap", {255, 0}, 255, {1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkState state;
    ScriptedLink link(state);
    hold_seqs(link.table(), c.held, c.next_seq);
    for (std::size_t i = 0; i < c.expected_seqs.size(); ++i) {
      auto result = exchange_async(state, 0x11, SLOT_5);
      const auto requests = link.wait_for_requests(i + 1);
      ASSERT_EQ(requests.size(), i + 1);
      EXPECT_EQ(requests[i].seq, c.expected_seqs[i]);
      link.reply(reply_to(requests[i], {}));
      EXPECT_TRUE(result.get().ok());
    }
    EXPECT_EQ(next_seq_of(link.table()), c.next_seq_after);
  }
}

TEST(HidExchange, ReplyOfAnotherTypeIsNotDeliveredAndTheRequestTimesOut) {
  LinkState state;
  ScriptedLink link(state);
  auto result = exchange_async(state, 0x11, SLOT_5, 500ms);
  const auto requests = link.wait_for_requests(1);
  HidMessage wrong = reply_to(requests.at(0), {});
  // 0x92 differs from the 0x91 the entry expects, so reply() returns false and the entry stays.
  wrong.type = 0x92;
  EXPECT_FALSE(link.reply(wrong));
  EXPECT_EQ(pending_count(link.table()), 1u);  // left for its requester's time-out
  EXPECT_EQ(result.get().error(), "no response to request 0x11 (SEQ 0) within 500ms");
  EXPECT_EQ(pending_count(link.table()), 0u);
}

TEST(HidExchange, ALateReplyFindsNoEntryAndItsSeqIsGivenOutAgainOnlyAfterTheWrap) {
  LinkState state;
  ScriptedLink link(state);
  auto first = hid_exchange(state, 0x11, SLOT_5, 500ms);
  EXPECT_EQ(first.error(), "no response to request 0x11 (SEQ 0) within 500ms");
  const auto requests = link.wait_for_requests(1);
  // The time-out already removed the entry for SEQ 0, so the late reply has nowhere to go.
  EXPECT_FALSE(link.reply(reply_to(requests.at(0), {})));

  auto second = exchange_async(state, 0x11, SLOT_5);
  EXPECT_EQ(link.wait_for_requests(2).at(1).seq, 1);  // SEQ 0 was consumed
  link.reply(reply_to(link.wait_for_requests(2)[1], {}));
  EXPECT_TRUE(second.get().ok());
}

TEST(HidExchange, FailsWithoutAConnectionAndTouchesNothing) {
  LinkState state;
  EXPECT_EQ(hid_exchange(state, 0x11, SLOT_5, 500ms).error(), "not connected");
}

TEST(HidExchange, FailsOnceTheIoThreadIsGoneConsumingTheSeq) {
  LinkState state;
  ScriptedLink link(state);
  // With the loop ended the send fails, yet the seq is consumed and its entry removed, leaving
  // next_seq at 1.
  link.end_loop();
  EXPECT_EQ(hid_exchange(state, 0x11, SLOT_5, 500ms).error(), "I/O thread is gone");
  EXPECT_EQ(pending_count(link.table()), 0u);
  EXPECT_EQ(next_seq_of(link.table()), 1);
}

TEST(HidExchange, RefusesAPayloadBeyondTheLargestMessageConsumingTheSeq) {
  LinkState state;
  ScriptedLink link(state);
  // 3801031 is one byte over 65535 chunks of 58 bytes (3801030), which is the most a u16 chunk
  // count can describe.
  const std::vector<std::uint8_t> payload(MAX_PAYLOAD_LEN + 1);
  EXPECT_EQ(hid_exchange(state, 0x3E, payload, 500ms).error(),
            "message payload of 3801031 bytes exceeds u16 chunk count");
  EXPECT_EQ(pending_count(link.table()), 0u);
  EXPECT_EQ(next_seq_of(link.table()), 1);
}

TEST(HidExchange, FailsAtOnceWhenAll256SeqsArePending) {
  LinkState state;
  ScriptedLink link(state);
  std::initializer_list<int> none{};
  // With no seqs, hold_seqs only sets next_seq to 42.
  hold_seqs(link.table(), none, 42);
  {
    auto locked = link.table().lock();
    for (int seq = 0; seq < 256; ++seq) {
      auto [sender, receiver] = make_reply_channel();
      (*locked)->pending.emplace(static_cast<std::uint8_t>(seq),
                                 PendingEntry{std::move(sender), 0x91});
    }
  }
  EXPECT_EQ(hid_exchange(state, 0x11, SLOT_5, 5s).error(),
            "too many requests waiting: all 256 sequence numbers are in use");
  // A full table fails without waiting out the 5s time-out and leaves next_seq untouched.
  EXPECT_EQ(next_seq_of(link.table()), 42);
}

TEST(HidExchange, AnswersPoisonedLockForEitherMarkedLock) {
  {
    LinkState state;
    // Poisoning the LinkState makes both hid_exchange and state.lock() answer with the same text.
    poison(state);
    EXPECT_EQ(hid_exchange(state, 0x11, SLOT_5, 500ms).error(),
              "poisoned lock: another task failed inside");
    EXPECT_EQ(state.lock().error(), "poisoned lock: another task failed inside");
  }
  {
    LinkState state;
    ScriptedLink link(state);
    // Poisoning only the pending table also fails the exchange, and remove_pending must cope with
    // that lock.
    poison(link.table());
    EXPECT_EQ(hid_exchange(state, 0x11, SLOT_5, 500ms).error(),
              "poisoned lock: another task failed inside");
    remove_pending(link.table(), 0);  // does nothing, and does not throw
  }
}

TEST(HidExchange, ManyThreadsWaitAtOnceAndEachGetsItsOwnReplyOutOfOrder) {
  LinkState state;
  ScriptedLink link(state);
  constexpr std::size_t THREADS = 8;
  std::vector<std::future<Result<HidMessage>>> results;
  // Thread i uses type 0x10+i and fills 130 bytes with i, which is more than one report's 58, so
  // the marker is still found in byte 0.
  for (std::size_t i = 0; i < THREADS; ++i)
    results.push_back(exchange_async(state, static_cast<std::uint8_t>(0x10 + i),
                                     std::vector<std::uint8_t>(130, static_cast<std::uint8_t>(i))));
  auto requests = link.wait_for_requests(THREADS);
  ASSERT_EQ(requests.size(), THREADS);
  // Replies go back in reverse order, and each echoes its request's first byte so the test can
  // tell them apart.
  std::reverse(requests.begin(), requests.end());
  for (const auto& request : requests)
    EXPECT_TRUE(link.reply(reply_to(request, std::vector<std::uint8_t>(58, request.payload[0]))));

  std::vector<int> seqs;
  for (std::size_t i = 0; i < THREADS; ++i) {
    auto reply = results[i].get();
    ASSERT_TRUE(reply.ok()) << reply.error();
    // reply_to answers request type 0x10+i with type 0x90+i, which matches the type expected when
    // the request was sent.
    EXPECT_EQ(reply->type, 0x90 + i);
    EXPECT_EQ(reply->payload[0], i);
    seqs.push_back(reply->seq);
  }
  std::sort(seqs.begin(), seqs.end());
  // After sorting, no equal neighbours means all eight seqs were distinct.
  EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end());
}

}  // namespace
}  // namespace vesparo
