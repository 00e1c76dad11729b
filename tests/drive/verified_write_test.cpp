// Verified writes: events, read-back through the device, failures that remove the file,
// and placement under a temporary name.

#include "lib/drive/verified_write.hpp"
#include "platform/unbuffered_files.hpp"

#include "drive_fixture.hpp"
#include "faulty_device.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesparo::testing {
namespace {

using Steps = std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>;

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

class VerifiedWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temporary_folder("vesparo-verify");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  ProgressLog events_;
  AppHandle app_{[] { return Result<fs::path>(fs::path("/nonexistent")); }, events_};
};

TEST_F(VerifiedWrite, SendsWriteThenVerifyEventsPerChunk) {
  struct Case {
    std::size_t size;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {0, {{"write", 0, 0}, {"verify", 0, 0}}},
      {65536,
       {{"write", 0, 65536},
        {"write", 65536, 65536},
        {"verify", 0, 65536},
        {"verify", 65536, 65536}}},
      {65537,
       {{"write", 0, 65537},
        {"write", 65536, 65537},
        {"write", 65537, 65537},
        {"verify", 0, 65537},
        {"verify", 65536, 65537},
        {"verify", 65537, 65537}}},
      {5000,
       {{"write", 0, 5000}, {"write", 5000, 5000}, {"verify", 0, 5000}, {"verify", 5000, 5000}}},
  };
  for (const auto& c : cases) {
    const Bytes content = pattern(c.size);
    const fs::path target = dir_ / "file.bin";
    Result<void> written = write_and_verify(app_, target, content);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_bytes(target), content) << c.size;
    EXPECT_EQ(events_.progress(), c.steps) << c.size;
  }
}

TEST_F(VerifiedWrite, EveryFailureRemovesTheFileAndSaysWhy) {
  const fs::path target = dir_ / "file.bin";
  const Bytes content = pattern(3 * 65536 + 10);

  FaultyDevice other_bytes;
  other_bytes.on_read = [](std::uint64_t offset, std::span<std::uint8_t> got, std::size_t& count) {
    if (offset == 65536 && count > 0) got[5] ^= 0xFF;
  };
  Result<void> mismatch = write_and_verify(app_, target, content, other_bytes);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error(),
            "verify mismatch near offset 65536 (removed the broken file — try again)");
  EXPECT_FALSE(fs::exists(target));
  Steps steps = events_.progress();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), std::make_tuple(std::string("verify"), std::uint64_t{65536},
                                          std::uint64_t{content.size()}));

  FaultyDevice short_file;
  short_file.on_read = [](std::uint64_t, std::span<std::uint8_t>, std::size_t& count) {
    count = count > 1000 ? count - 1000 : 0;
  };
  Result<void> short_read = write_and_verify(app_, target, pattern(5000), short_file);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.error(), "read-back short: got 4000 of 5000 at offset 0");
  EXPECT_FALSE(fs::exists(target));
  events_.take();

  FaultyDevice full_disk;
  full_disk.on_write = [] { return std::make_error_code(std::errc::no_space_on_device); };
  Result<void> no_space = write_and_verify(app_, target, content, full_disk);
  ASSERT_FALSE(no_space);
  EXPECT_EQ(no_space.error(), "write failed: No space left on device (os error 28)");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(events_.progress(), (Steps{{"write", 0, content.size()}}));

  Result<void> no_folder = write_and_verify(app_, dir_ / "missing" / "file.bin", content);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "create failed: No such file or directory (os error 2)");
  EXPECT_TRUE(events_.take().empty());
}

// The read-back bypasses the cache where the file system allows it (ext4 here, and tmpfs
// on recent kernels), and where a read is refused that way, the cached pages are dropped
// and the same read runs through the cache.
TEST_F(VerifiedWrite, ReadsBackPastTheCacheOrDropsIt) {
  const fs::path target = dir_ / "image.bin";
  const Bytes content = pattern(200000);
  Result<void> written = write_and_verify(app_, target, content);
  ASSERT_TRUE(written) << written.error();

  platform::UnbufferedReadFile file;
  ASSERT_FALSE(file.open(target));
  EXPECT_TRUE(file.unbuffered());
  EXPECT_FALSE(file.cache_dropped());
  // An unaligned buffer is refused by unbuffered reads.
  std::vector<std::uint8_t> buffer(8193);
  std::size_t got = 0;
  ASSERT_FALSE(file.read(std::span<std::uint8_t>(buffer).subspan(1), got));
  EXPECT_FALSE(file.unbuffered());
  EXPECT_TRUE(file.cache_dropped());
  ASSERT_EQ(got, 8192u);
  EXPECT_TRUE(std::equal(buffer.begin() + 1, buffer.end(), content.begin()));
}

TEST_F(VerifiedWrite, PlacementKeepsTheOldFileUntilTheNewOneIsVerified) {
  write_bytes(dir_ / "old.wav", Bytes{1, 2, 3});
  write_bytes(dir_ / ".vesparo-0123456789abcdef.tmp", Bytes{9});  // left by a crash
  int removals = 0;
  auto remove_old = [&](const fs::path& placed) -> Result<void> {
    ++removals;
    EXPECT_EQ(placed, dir_ / "new.wav");
    EXPECT_TRUE(is_placed_file(placed, dir_ / "new.wav"));
    EXPECT_FALSE(is_placed_file(dir_ / "old.wav", placed));
    fs::remove(dir_ / "old.wav");
    return {};
  };

  FaultyDevice broken;
  broken.on_read = [](std::uint64_t, std::span<std::uint8_t> got, std::size_t& count) {
    if (count > 0) got[0] ^= 1;
  };
  Result<void> failed =
      place_verified_file(app_, dir_, "new.wav", pattern(1000), remove_old, broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "verify mismatch near offset 0 (removed the broken file — try again)");
  EXPECT_EQ(removals, 0);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"old.wav"}));
  // Nor over a file of the same name: a re-import that fails keeps the only copy whole.
  ASSERT_FALSE(place_verified_file(app_, dir_, "old.wav", pattern(1000), remove_old, broken));
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"old.wav"}));
  EXPECT_EQ(read_bytes(dir_ / "old.wav"), (Bytes{1, 2, 3}));

  // A removal that fails comes after the new file took its name.
  auto refuse = [](const fs::path&) -> Result<void> { return fail("remove old wav failed: nope"); };
  Result<void> refused = place_verified_file(app_, dir_, "new.wav", pattern(10), refuse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "remove old wav failed: nope");
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"new.wav", "old.wav"}));

  Result<void> placed = place_verified_file(app_, dir_, "new.wav", pattern(1000), remove_old);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"new.wav"}));
  EXPECT_EQ(read_bytes(dir_ / "new.wav"), pattern(1000));
}

// The process killed while a placement replaces the old file, before or after the old
// file went: the folder holds the old file or the complete new one under its own name.
TEST_F(VerifiedWrite, AKillDuringTheReplacementLeavesTheOldOrTheNewFile) {
  for (const bool old_removed_first : {false, true}) {
    SCOPED_TRACE(old_removed_first ? "killed after removing the old file" : "killed before");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_bytes(dir_ / "old.wav", Bytes{1, 2, 3});

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      auto remove_and_die = [&](const fs::path&) -> Result<void> {
        if (old_removed_first) ::unlink((dir_ / "old.wav").c_str());
        ::kill(::getpid(), SIGKILL);
        return {};
      };
      (void)place_verified_file(app_, dir_, "new.wav", pattern(1000), remove_and_die);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the removal step ran";

    std::set<std::string> visible;
    for (const auto& name : names_in(dir_)) {
      if (!is_placement_temporary_name(name)) visible.insert(name);
    }
    ASSERT_FALSE(visible.empty()) << "only a hidden temporary file is left";
    for (const auto& name : visible) {
      const Bytes expected = name == "old.wav" ? Bytes{1, 2, 3} : pattern(1000);
      EXPECT_EQ(read_bytes(dir_ / name), expected) << name;
    }
  }
}

}  // namespace
}  // namespace vesparo::testing
