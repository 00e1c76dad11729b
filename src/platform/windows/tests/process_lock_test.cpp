// The lock a running program holds on its data folder: a second holder is kept out while
// the first keeps it, whatever is tried on the lock's file meanwhile, and gets it once the
// first lets go.

#include "platform/process_lock.hpp"

#include "platform/windows/win32_files.hpp"
#include "platform/windows/win32_text.hpp"
#include "test_folder.hpp"

#include <functional>

namespace vesparo::platform::testing {
namespace {

const std::filesystem::path LOCK_NAME = L"instance.lock";

class ProcessLockTest : public TestFolder {};

TEST_F(ProcessLockTest, OneHolderAtATime) {
  ProcessLock first;
  ASSERT_FALSE(first.try_lock(folder_, LOCK_NAME));
  EXPECT_TRUE(first.held());

  ProcessLock second;
  EXPECT_EQ(second.try_lock(folder_, LOCK_NAME),
            std::make_error_code(std::errc::device_or_resource_busy));
  EXPECT_FALSE(second.held());

  first = ProcessLock();
  EXPECT_FALSE(second.try_lock(folder_, LOCK_NAME));
  EXPECT_TRUE(second.held());
}

// Each way of taking the held file out of a second start's way is refused by the system,
// so the second start meets the held file.
TEST_F(ProcessLockTest, TheHeldFileCannotBeDeletedRenamedAwayOrReplaced) {
  const std::wstring lock_file = (folder_ / LOCK_NAME).native();
  const std::wstring moved = (folder_ / L"moved.lock").native();
  const std::wstring fresh = (folder_ / L"fresh.lock").native();
  const struct {
    const char* touch;
    std::function<BOOL()> act;
  } touches[] = {
      {"deleted", [&] { return DeleteFileW(lock_file.c_str()); }},
      {"renamed away", [&] { return MoveFileExW(lock_file.c_str(), moved.c_str(), 0); }},
      {"replaced",
       [&] {
         HANDLE made = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (made == INVALID_HANDLE_VALUE) return FALSE;
         CloseHandle(made);
         return MoveFileExW(fresh.c_str(), lock_file.c_str(), MOVEFILE_REPLACE_EXISTING);
       }},
  };
  ProcessLock first;
  ASSERT_FALSE(first.try_lock(folder_, LOCK_NAME));
  for (const auto& touch : touches) {
    SCOPED_TRACE(touch.touch);
    EXPECT_FALSE(touch.act());
    ProcessLock second;
    EXPECT_EQ(second.try_lock(folder_, LOCK_NAME),
              std::make_error_code(std::errc::device_or_resource_busy));
  }
  EXPECT_FALSE(names().contains(L"moved.lock"));
}

// A lock known by a key alone: one holder at a time, another key another lock, and the
// folder's own lock taken beside it by the same holder.
TEST_F(ProcessLockTest, OneHolderPerKey) {
  const std::string key = to_utf8(random_suffix());
  const std::string other_key = to_utf8(random_suffix());
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  ProcessLock first;
  ASSERT_FALSE(first.try_lock_key(key));
  ASSERT_FALSE(first.try_lock(folder_, LOCK_NAME));

  ProcessLock second;
  EXPECT_EQ(second.try_lock_key(key), busy);
  EXPECT_FALSE(second.held());
  EXPECT_FALSE(second.try_lock_key(other_key));
  EXPECT_EQ(second.try_lock(folder_, LOCK_NAME), busy);

  first = ProcessLock();
  EXPECT_FALSE(second.try_lock_key(key));
  EXPECT_FALSE(second.try_lock(folder_, LOCK_NAME));
  ProcessLock third;
  EXPECT_EQ(third.try_lock_key(other_key), busy);
}

}  // namespace
}  // namespace vesparo::platform::testing
