// Verified writes: events, read-back through the device, failures that remove the file,
// and placement under a temporary name.

#include "lib/drive/verified_write.hpp"
#include "lib/drive/drive_folders.hpp"
#include "platform/unbuffered_files.hpp"

#include "drive_fixture.hpp"
#include "faulty_device.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vesparo::testing {
namespace {

using Steps = std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>;

// What the folders of the tests take: a sample slot's WAV files, the Firmware folder's images.
const PlacementRule WAV = slot_placement_rule("sample");
const PlacementRule BIN = firmware_placement_rule();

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

// The files the pedal would load from a slot folder: its WAV files, "._" ones apart.
std::set<std::string> slot_files(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& name : names_in(folder)) {
    if (has_extension(name, "wav") && !is_apple_double_name(name)) names.insert(name);
  }
  return names;
}

TEST_F(VerifiedWrite, PlacementReplacesTheOldFilesOnlyOnceTheNewOneIsVerified) {
  write_bytes(dir_ / "old.wav", Bytes{1, 2, 3});
  write_bytes(dir_ / "notes.txt", Bytes{4});
  write_bytes(dir_ / ".vesparo-0123456789abcdef.tmp", Bytes{9});  // left by a crash

  FaultyDevice broken;
  broken.on_read = [](std::uint64_t, std::span<std::uint8_t> got, std::size_t& count) {
    if (count > 0) got[0] ^= 1;
  };
  Result<void> failed = place_verified_file(app_, dir_, "new.wav", WAV, pattern(1000), broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "verify mismatch near offset 0 (removed the broken file — try again)");
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"old.wav", "notes.txt"}));
  // Nor over a file of the same name: a re-import that fails keeps the only copy whole.
  ASSERT_FALSE(place_verified_file(app_, dir_, "old.wav", WAV, pattern(1000), broken));
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"old.wav", "notes.txt"}));
  EXPECT_EQ(read_bytes(dir_ / "old.wav"), (Bytes{1, 2, 3}));

  // What an earlier placement left pending is finished first, then replaced as well.
  write_bytes(dir_ / "half.wav.vesparo-placed", Bytes{5});
  Result<void> placed = place_verified_file(app_, dir_, "new.wav", WAV, pattern(1000));
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"new.wav", "notes.txt"}));
  EXPECT_EQ(read_bytes(dir_ / "new.wav"), pattern(1000));

  // A file of the same name is replaced in the rename itself.
  placed = place_verified_file(app_, dir_, "new.wav", WAV, pattern(77));
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"new.wav", "notes.txt"}));
  EXPECT_EQ(read_bytes(dir_ / "new.wav"), pattern(77));
}

TEST_F(VerifiedWrite, AnOldFileThatStaysIsNamedWithTheNewOneInPlace) {
  struct Case {
    PlacementRule rule;
    std::string old_name, new_name, error;
  };
  const std::vector<Case> cases = {
      {WAV, "old.wav", "new.wav",
       "remove old wav failed: Permission denied (os error 13) (the new file new.wav is in place)"},
      {BIN, "fw-1.bin", "fw-2.bin",
       "remove old bin failed: Permission denied (os error 13) (the new file fw-2.bin is in "
       "place)"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_bytes(dir_ / c.old_name, Bytes{1});
    FaultyDevice stuck;
    stuck.on_remove = [&](const fs::path& path) {
      return path.filename() == c.old_name ? std::make_error_code(std::errc::permission_denied)
                                           : std::error_code();
    };
    Result<void> placed = place_verified_file(app_, dir_, c.new_name, c.rule, pattern(10), stuck);
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error(), c.error);
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{c.old_name, c.new_name}));
    EXPECT_EQ(read_bytes(dir_ / c.new_name), pattern(10));
  }
}

// The process killed before each step of a placement in turn (every piece written, the
// renames and the removals): once the folder is cleaned up, it holds exactly one file the
// pedal loads, whole: an old one, or the new one.
TEST_F(VerifiedWrite, AKillAtAnyStepLeavesExactlyOneWholeFileAfterTheCleanUp) {
  // Whole and checked, as every placed file is: the clean-up finishes only such a file.
  const Bytes fresh = sine_wav(100000, 48000, 220.0f, "0,99999,220.00");
  for (const std::string old_name : {"old.wav", "new.wav"}) {
    bool finished = false;
    for (int kill_at = 0; !finished; ++kill_at) {
      SCOPED_TRACE(old_name + ", killed before step " + std::to_string(kill_at));
      ASSERT_LT(kill_at, 50) << "the placement never finished";
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      write_bytes(dir_ / old_name, Bytes{1, 2, 3});
      write_bytes(dir_ / "._old.wav", Bytes{0});

      const pid_t child = ::fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        int steps = 0;
        FaultyDevice dying;
        dying.before_step = [&] {
          if (steps++ == kill_at) ::kill(::getpid(), SIGKILL);
        };
        Result<void> placed = place_verified_file(app_, dir_, "new.wav", WAV, fresh, dying);
        ::_exit(placed ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0);
        finished = true;
      } else {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      }

      // An old file of the new one's name is replaced in the last rename, never removed
      // before it: even before the clean-up, the slot holds a file.
      if (old_name == "new.wav") {
        EXPECT_TRUE(fs::exists(dir_ / "new.wav"));
      }

      finish_interrupted_placement(dir_, WAV);
      const std::set<std::string> loaded = slot_files(dir_);
      ASSERT_EQ(loaded.size(), 1u) << ::testing::PrintToString(names_in(dir_));
      const std::string& name = *loaded.begin();
      const Bytes content = read_bytes(dir_ / name);
      EXPECT_TRUE(content == Bytes({1, 2, 3}) || (name == "new.wav" && content == fresh)) << name;
      if (finished) {
        EXPECT_EQ(names_in(dir_), std::set<std::string>{"new.wav"});
        EXPECT_EQ(content, fresh);
      }
    }
  }
}

}  // namespace
}  // namespace vesparo::testing
