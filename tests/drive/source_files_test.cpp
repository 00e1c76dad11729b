// A user's file read where it lies: stretches of zeros, written or left as holes, are
// walked past as quickly as the file system allows, and the header comes out as it does
// from the same bytes in memory.

#include "lib/drive/source_files.hpp"
#include "formats/wav_file.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vesparo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A mono 16-bit header with 8 bytes of samples; its RIFF size is left 0.
Bytes wav_head() {
  return fixture::Riff().fmt({}).data(Bytes(8, 3)).bytes(0);
}

// A LIST chunk holding `text` as the file's comment.
Bytes comment_chunk(const char* text) {
  const Bytes file = fixture::Riff().comment(text).bytes();
  return Bytes(file.begin() + 12, file.end());  // past "RIFF", the size and "WAVE"
}

TEST(FileSource, WalksWrittenZerosAndHolesToALaterComment) {
  const fs::path dir = testing::make_temporary_folder("vesparo-source");
  ASSERT_FALSE(dir.empty());
  struct Case {
    std::uint64_t written_zeros;
    std::uint64_t hole;
  };
  for (const Case c : {Case{0, 0}, Case{200000, 0}, Case{0, 3 << 20}, Case{70003, (5 << 20) + 5},
                       Case{131076, (1 << 20) + 4}}) {
    Bytes whole = wav_head();
    whole.resize(whole.size() + c.written_zeros + c.hole);
    const Bytes tail = comment_chunk("0,3,440.00");
    whole.insert(whole.end(), tail.begin(), tail.end());

    // The same bytes on disk, the hole left unwritten. The stretch keeps the 8-byte grid
    // of empty chunks, so the comment lies where the walk looks.
    const fs::path path = dir / "take.wav";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::size_t before_hole = wav_head().size() + c.written_zeros;
    ASSERT_EQ(::pwrite(fd, whole.data(), before_hole, 0), static_cast<ssize_t>(before_hole));
    ASSERT_EQ(
        ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(whole.size() - tail.size())),
        static_cast<ssize_t>(tail.size()));
    ::close(fd);

    platform::ReadableFile file;
    ASSERT_FALSE(open_source_file(path, file));
    ASSERT_EQ(file.size(), whole.size());
    FileSource source(file);
    const auto on_disk = parse_wav(source);
    const auto in_memory = parse_wav(whole);
    ASSERT_TRUE(on_disk.ok()) << on_disk.error();
    EXPECT_EQ(on_disk->icmt, in_memory->icmt) << c.written_zeros << "+" << c.hole;
    EXPECT_EQ(on_disk->icmt, "0,3,440.00") << c.written_zeros << "+" << c.hole;
    EXPECT_EQ(on_disk->frames, 4u);
  }
  fs::remove_all(dir);
}

TEST(FileSource, RefusesWhatIsNoRegularFileAndReadsNoFurtherThanTheEnd) {
  const fs::path dir = testing::make_temporary_folder("vesparo-source");
  ASSERT_FALSE(dir.empty());
  platform::ReadableFile file;
  EXPECT_EQ(open_source_file(dir, file), std::errc::is_a_directory);
  EXPECT_EQ(open_source_file(dir / "missing.wav", file), std::errc::no_such_file_or_directory);
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  EXPECT_EQ(open_source_file(dir / "pipe.wav", file), std::errc::invalid_argument);

  const Bytes head = wav_head();
  const int fd = ::open((dir / "short.wav").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ::close(fd);
  ASSERT_FALSE(open_source_file(dir / "short.wav", file));
  FileSource source(file);
  std::uint8_t past[4];
  EXPECT_FALSE(source.read(head.size() - 2, past).ok());
  fs::remove_all(dir);
}

// What was read must belong to one version of the file: one cut short or rewritten after
// it was opened is named as such, not as a failing disk.
TEST(FileSource, SaysWhenTheFileChangedWhileItWasRead) {
  const fs::path dir = testing::make_temporary_folder("vesparo-source");
  ASSERT_FALSE(dir.empty());
  const fs::path path = dir / "take.wav";
  const Bytes file =
      fixture::wav_file({.rate = 22050}, fixture::sine(440.0, 22050, 50000), "0,49999,440.00");
  const auto write = [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(fd);
  };
  write();

  {
    platform::ReadableFile opened;
    ASSERT_FALSE(open_source_file(path, opened));
    FileSource source(opened);
    const auto header = parse_wav(source);
    ASSERT_TRUE(header.ok()) << header.error();
    ASSERT_EQ(header->frames, 50000u);
    fs::resize_file(path, 200);
    const auto samples = read_mono(source, *header);
    ASSERT_FALSE(samples.ok());
    EXPECT_EQ(samples.error(), "file changed while it was read");
  }
  {
    // Cut before the first read; the header read is the one that finds it.
    write();
    platform::ReadableFile opened;
    ASSERT_FALSE(open_source_file(path, opened));
    FileSource source(opened);
    fs::resize_file(path, 30);
    const auto header = parse_wav(source);
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(header.error(), "file changed while it was read");
  }
  {
    // The same length rewritten: only its time tells.
    write();
    platform::ReadableFile opened;
    ASSERT_FALSE(open_source_file(path, opened));
    FileSource source(opened);
    const timeval long_ago[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), long_ago), 0);
    std::uint8_t head[12];
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto read = source.read(0, head);
      ASSERT_FALSE(read.ok()) << attempt;
      EXPECT_EQ(read.error(), "file changed while it was read");
    }
  }
  {
    // Left alone, the file reads whole.
    write();
    platform::ReadableFile opened;
    ASSERT_FALSE(open_source_file(path, opened));
    FileSource source(opened);
    const auto header = parse_wav(source);
    ASSERT_TRUE(header.ok()) << header.error();
    EXPECT_EQ(read_mono(source, *header)->size(), 50000u);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesparo
