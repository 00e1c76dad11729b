// The lock a running program holds on its data folder: a second holder is kept out while
// the first keeps it, and gets it once the first lets go.

#include "platform/process_lock.hpp"

#include "test_folder.hpp"

namespace vesparo::platform::testing {
namespace {

class ProcessLockTest : public TestFolder {};

TEST_F(ProcessLockTest, OneHolderAtATime) {
  const auto path = folder_ / L"instance.lock";
  ProcessLock first;
  ASSERT_FALSE(first.try_lock(path));
  EXPECT_TRUE(first.held());

  ProcessLock second;
  EXPECT_EQ(second.try_lock(path), std::make_error_code(std::errc::device_or_resource_busy));
  EXPECT_FALSE(second.held());

  first = ProcessLock();
  EXPECT_FALSE(second.try_lock(path));
  EXPECT_TRUE(second.held());
}

}  // namespace
}  // namespace vesparo::platform::testing
