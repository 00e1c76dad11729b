// The queue of reports for the I/O thread wakes that thread's wait on the device exactly
// while reports are queued: a wait that stayed woken would spin until its time-out.

#include "lib/link/report_channel.hpp"

#include <gtest/gtest.h>

#include <poll.h>

namespace vesparo {
namespace {

TEST(ReportChannel, ItsDescriptorPollsReadableExactlyWhileReportsAreQueued) {
  auto [sender, receiver] = make_report_channel();
  ASSERT_GE(receiver.descriptor(), 0);
  const auto readable = [&receiver] {
    pollfd wait{receiver.descriptor(), POLLIN, 0};
    return ::poll(&wait, 1, 0) == 1;
  };
  EXPECT_FALSE(readable());
  ASSERT_TRUE(sender.send(OutgoingReport{}));
  ASSERT_TRUE(sender.send(OutgoingReport{}));
  EXPECT_TRUE(readable());
  ASSERT_TRUE(receiver.try_receive());
  EXPECT_TRUE(readable()) << "one report is still queued";
  ASSERT_TRUE(receiver.try_receive());
  EXPECT_FALSE(readable());
  EXPECT_FALSE(receiver.raised());
  ASSERT_TRUE(sender.send(OutgoingReport{}));
  EXPECT_TRUE(readable());
}

}  // namespace
}  // namespace vesparo
