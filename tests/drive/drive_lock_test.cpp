// Commands that write to the pedal's drive wait for one another.

#include "lib/drive/drive_lock.hpp"

#include "drive_fixture.hpp"

#include <fmt/format.h>

#include <sys/syscall.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace vesparo::testing {
namespace {

// How many of this process's threads sleep in the kernel waiting on the futex word at
// `address`: a thread blocked on a taken std::mutex waits on the mutex's own first word.
// Linux only: /proc/<pid>/task/<tid>/syscall names the system call (by its number, which
// differs between processors) and its arguments.
std::size_t threads_blocked_on(const void* address) {
  const std::string futex_wait =
      fmt::format("{} {:#x} ", SYS_futex, reinterpret_cast<std::uintptr_t>(address));
  std::size_t blocked = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::string line;
    std::getline(std::ifstream(task.path() / "syscall"), line);
    if (line.starts_with(futex_wait)) ++blocked;
  }
  return blocked;
}

class DriveLock : public DriveTest {};

TEST_F(DriveLock, DriveWritingCommandsWaitWhileAnotherHoldsTheDrive) {
  write_bytes(library() / "tables" / "t.wav", sine_wav(8192));
  Bytes image = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  image.resize(8 + 1024, 1);
  write_bytes(library() / "firmware" / "fw.bin", image);
  write_bytes(drive() / "SAMPLE" / "SAMPLE1" / "s.wav", sine_wav(100, 24000));

  // In two rounds, so no round asks for more workers than the smallest task pool has,
  // with one to spare for a reading command.
  const std::vector<std::vector<std::pair<std::string, Json>>> rounds = {
      {{"storage_import_wav",
        {{"kind", "table"}, {"slot", 1}, {"path", (library() / "tables" / "t.wav").string()}}},
       {"storage_export_slot", {{"kind", "sample"}, {"slot", 1}}},
       {"storage_delete_slot", {{"kind", "table"}, {"slot", 2}}}},
      {{"storage_fw_install", {{"path", (library() / "firmware" / "fw.bin").string()}}},
       {"storage_fw_clear", Json::object()}},
  };
  for (const auto& round : rounds) {
    std::unique_lock held(drive_write_lock());
    std::vector<std::pair<std::string, std::future<Answer>>> waiting;
    for (const auto& [name, arguments] : round) {
      waiting.emplace_back(name, call_async(name, arguments));
    }
    // Each command either answers, having run while the drive was held, or blocks on
    // the lock; whichever comes is what is checked, so a slow machine cannot hide one.
    const auto answered = [&] {
      for (auto& [name, answer] : waiting) {
        if (answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answered() && threads_blocked_on(&drive_write_lock()) < waiting.size() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& [name, answer] : waiting) {
      EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
          << name << " ran while the drive was held";
    }
    EXPECT_EQ(threads_blocked_on(&drive_write_lock()), waiting.size());
    // Reading commands are not held up.
    EXPECT_TRUE(call("storage_slots", {{"kind", "sample"}}).ok);

    held.unlock();
    for (auto& [name, answer] : waiting) {
      // Only a guard against a hung test.
      ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready) << name;
      Answer result = answer.get();
      EXPECT_TRUE(result.ok) << name << ": " << result.error();
    }
  }
}

}  // namespace
}  // namespace vesparo::testing
