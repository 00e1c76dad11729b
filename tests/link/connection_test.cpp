/*
 * Tests connect, disconnect and hid_exchange against a FakeTransport, checking which devices get
 * opened, which error texts come back and which events reach the sink. Most cases use the
 * LinkFixture's app, state, transport and wire. The no-path case builds its own transport for each
 * case, so its opens list starts empty. After each failed connect the tests check that
 * hid_exchange answers "not connected", which shows nothing was stored in the LinkState. The last
 * tests disconnect while requests on other threads are waiting or running.
 */
#include "lib/link/connection.hpp"
#include "link_fixture.hpp"
#include "scripted_link.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vesparo {
namespace {

using namespace std::chrono_literals;
using testing::FakeTransport;
using testing::LinkFixture;

class Connecting : public LinkFixture {};

// An explicit path is opened only by path: a failed path open must not be followed by an "ids:"
// open.
TEST_F(Connecting, OpensExactlyTheGivenPathAndNeverFallsBackToIds) {
  connect_pedal();
  EXPECT_EQ(transport->opens(), std::vector<std::string>{"path:/dev/hidraw7"});
  ASSERT_TRUE(disconnect(state).ok());
  // The wire's closed flag is set only by FakeDevice's destructor, so this shows the opened device
  // object was released.
  EXPECT_TRUE(wire->closed());

  struct Case {
    std::string path;
    std::string error;
  };
  // The explicit length 12 keeps the embedded NUL inside the std::string, at position 5, which is
  // the position the error names.
  const Case cases[] = {
      {"/dev/hidraw9", "failed to open device: hidapi error: no device at '/dev/hidraw9'"},
      {"", "failed to open device: hidapi error: no device at ''"},
      {std::string("/dev/\0hidraw7", 12), "nul byte found in provided data at position: 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Only opens recorded by this attempt are checked, and the loop runs zero times if connect
    // fails before opening anything.
    const auto opens_before = transport->opens().size();
    EXPECT_EQ(connect(app, state, c.path, transport).error(), c.error);
    for (std::size_t i = opens_before; i < transport->opens().size(); ++i)
      EXPECT_EQ(transport->opens()[i].rfind("path:", 0), 0u);
    EXPECT_EQ(hid_exchange(state, 0x11, {}, 500ms).error(), "not connected");
  }
}

TEST(ConnectingWithoutPath, TriesTheMainProductIdThenTheFallback) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> attached;
    std::vector<std::string> opens;
    std::string error;  // empty: connected
  };
  // Vendor 0x0483 with product 0x572B is tried first, and 0x5750 only after that fails. Ids are
  // recorded as lower-case four-digit hex, so 0x572B appears as "572b". When both fail, the error
  // is the fallback's, not the first one's.
  const Case cases[] = {
      {"main id", {0x572B, 0x5750}, {"ids:0483:572b"}, ""},
      {"only the fallback", {0x5750}, {"ids:0483:572b", "ids:0483:5750"}, ""},
      {"neither: the fallback's text",
       {},
       {"ids:0483:572b", "ids:0483:5750"},
       "failed to open device: hidapi error: no device 0483:5750"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingSink sink;
    auto transport = std::make_shared<FakeTransport>();
    for (auto product_id : c.attached) transport->attach(0x0483, product_id, "p");
    LinkState state;
    auto connected = connect(testing::app_for(sink), state, std::nullopt, transport);
    EXPECT_EQ(connected.ok() ? std::string() : connected.error(), c.error);
    EXPECT_EQ(transport->opens(), c.opens);
    EXPECT_TRUE(disconnect(state).ok());
  }
}

TEST_F(Connecting, ReportsLibraryFailuresAndALostThreadWithNothingStored) {
  auto broken = std::make_shared<FakeTransport>();
  broken->fail_init();
  // fail_init makes create_context return this text, and connect passes it on unchanged.
  EXPECT_EQ(connect(app, state, std::nullopt, broken).error(), "Failed to initialize hidapi");

  auto crashing = std::make_shared<FakeTransport>();
  crashing->throw_on_context();
  // throw_on_context makes create_context throw. Connect does not rethrow; it answers with this
  // text instead.
  EXPECT_EQ(connect(app, state, std::nullopt, crashing).error(), "receiving on a closed channel");

  EXPECT_EQ(hid_exchange(state, 0x11, {}, 500ms).error(), "not connected");
  // A connect that never succeeded emits no event.
  EXPECT_TRUE(sink.events().empty());
  connect_pedal();  // nothing was left behind
}

TEST_F(Connecting, AnswersAlreadyConnectedWithoutStartingAnything) {
  connect_pedal();
  const int contexts = transport->contexts_created();
  EXPECT_EQ(connect(app, state, std::string("/elsewhere"), transport).error(), "already connected");
  // The unchanged context count shows connect refuses before creating a context or opening
  // "/elsewhere".
  EXPECT_EQ(transport->contexts_created(), contexts);
  EXPECT_EQ(transport->opens().size(), 1u);
}

TEST_F(Connecting, DisconnectIsFineWithNothingConnectedAndTwiceInARow) {
  EXPECT_TRUE(disconnect(state).ok());
  connect_pedal();
  EXPECT_TRUE(disconnect(state).ok());
  EXPECT_TRUE(disconnect(state).ok());
  // Only the disconnect that ended a real connection emits the event; the first and third calls
  // report ok silently.
  EXPECT_EQ(sink.events(), std::vector<std::string>{"hid://disconnected null"});
  EXPECT_EQ(hid_exchange(state, 0x11, {}, 500ms).error(), "not connected");
}

TEST_F(Connecting, ARequestWaitingAtDisconnectEndsAtOnce) {
  connect_pedal();
  // A time-out far longer than any test: only the disconnect can end the wait.
  auto waiting = std::async(std::launch::async, [&] {
    return hid_exchange(state, 0x11, std::vector<std::uint8_t>{3}, 600s);
  });
  // Waiting for the wire to go idle and then for a write means the request is already on the wire
  // when the disconnect comes, so the test covers the sent-request path rather than an early "not
  // connected".
  ASSERT_TRUE(wire->wait_until_idle());
  while (wire->writes().empty()) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(disconnect(state).ok());
  // 20s is only a guard, because the 600s time-out must not be what ends the wait.
  ASSERT_EQ(waiting.wait_for(20s), std::future_status::ready);
  // It was written: the pedal may have done it, so it reads as unanswered.
  EXPECT_EQ(waiting.get().error(), "no response to request 0x11 (SEQ 0): not connected");
}

TEST_F(Connecting, EveryCallAnswersPoisonedLockOnceTheStateIsMarked) {
  testing::poison(state);
  for (const auto& error :
       {connect(app, state, std::nullopt, transport).error(), disconnect(state).error(),
        hid_exchange(state, 0x11, {}, 500ms).error()})
    EXPECT_EQ(error, "poisoned lock: another task failed inside");
  // Zero contexts shows a poisoned state is caught before the transport is touched.
  EXPECT_EQ(transport->contexts_created(), 0);
}

TEST_F(Connecting, SurvivesManyConnectsAndDisconnectsWithRequestsInFlight) {
  // Every request gets a reply whose payload byte 1 is 42, which the requesters check below.
  testing::answer_every_request(*wire, {0, 42});
  std::atomic<bool> done{false};
  std::vector<std::thread> requesters;
  for (int i = 0; i < 3; ++i) {
    requesters.emplace_back([&] {
      while (!done.load()) {
        auto reply = hid_exchange(state, 0x14, std::vector<std::uint8_t>{1}, 500ms);
        if (reply.ok()) {
          EXPECT_EQ(reply->payload[1], 42);
        } else {
          // The three accepted failures cover a request made while disconnected, one sent after
          // the I/O loop ended, and one still waiting when its connection was dropped.
          EXPECT_TRUE(reply.error() == "not connected" || reply.error() == "I/O thread is gone" ||
                      reply.error().starts_with("no response to request 0x14"))
              << reply.error();
          std::this_thread::sleep_for(1ms);
        }
      }
    });
  }
  for (int round = 0; round < 100; ++round) {
    auto connected = connect(app, state, std::string(testing::PEDAL_PATH), transport);
    ASSERT_TRUE(connected.ok()) << connected.error();
    std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(disconnect(state).ok());
  }
  done = true;
  for (auto& requester : requesters) requester.join();
  const auto events = sink.events();
  // Each of the 100 rounds must emit exactly one disconnected event, however the requests
  // interleave.
  EXPECT_EQ(std::count(events.begin(), events.end(), "hid://disconnected null"), 100);
}

}  // namespace
}  // namespace vesparo
