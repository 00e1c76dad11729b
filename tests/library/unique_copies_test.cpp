// Copies of a user's file into a library folder: byte for byte however large and however
// its data and holes lie, under the first free name of the series.

#include "lib/library/local_folders.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vesparo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CopyUniqueFile, CopiesDataAndHolesByteForByteUnderAFreeName) {
  const fs::path dir = testing::make_temporary_folder("vesparo-copies");
  ASSERT_FALSE(dir.empty());
  fs::create_directories(dir / "library");

  // Random data in stretches longer than one copy piece, with holes between and after.
  struct Stretch {
    std::uint64_t at;
    std::size_t length;
  };
  const Stretch stretches[] = {{0, 1500000}, {(4 << 20) + 3, 2500001}, {(9 << 20), 17}};
  const std::uint64_t size = (12 << 20) + 5;
  const fs::path source_path = dir / "take.wav";
  Bytes expected(size, 0);
  {
    std::mt19937 random(7);
    const int fd = ::open(source_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const Stretch& s : stretches) {
      for (std::size_t i = 0; i < s.length; ++i) {
        expected[s.at + i] = static_cast<std::uint8_t>(random());
      }
      ASSERT_EQ(::pwrite(fd, expected.data() + s.at, s.length, static_cast<off_t>(s.at)),
                static_cast<ssize_t>(s.length));
    }
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }

  platform::ReadableFile source;
  ASSERT_FALSE(source.open(source_path));
  const Result<std::string> first = copy_unique_file(dir / "library", "take", "wav", source);
  const Result<std::string> second = copy_unique_file(dir / "library", "take", "wav", source);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*first, (dir / "library" / "take.wav").string());
  EXPECT_EQ(*second, (dir / "library" / "take (1).wav").string());
  EXPECT_TRUE(content_of(*first) == expected);
  EXPECT_TRUE(content_of(*second) == expected);

  // Nothing but the two copies is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "library"), fs::directory_iterator()), 2);
  fs::remove_all(dir);
}

// The program's end stops a copy between its pieces: whenever the stop comes, the folder
// is left as it was, and the copy says it failed.
TEST(CopyUniqueFile, AStoppedCopyLeavesNothing) {
  const fs::path dir = testing::make_temporary_folder("vesparo-copies");
  ASSERT_FALSE(dir.empty());
  const fs::path library = dir / "library";
  fs::create_directories(library);
  const fs::path source_path = dir / "take.wav";
  Bytes data(6 << 20);
  std::mt19937 random(3);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  std::ofstream(source_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  platform::ReadableFile source;
  ASSERT_FALSE(source.open(source_path));

  const auto written_so_far = [&library] {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(library)) bytes += entry.file_size();
    return bytes;
  };
  // What the copy had written when it was stopped: it goes no further than that piece.
  std::uintmax_t written_when_stopped = 0;
  const std::pair<const char*, platform::CopyStop> stops[] = {
      {"before the first piece", [] { return true; }},
      {"part-way",
       [&] {
         written_when_stopped = written_so_far();
         return written_when_stopped > 0;
       }},
      // Before the flush, which takes long for a large copy.
      {"after the last piece", [&] { return written_so_far() == data.size(); }},
  };
  for (const auto& [when, stop] : stops) {
    const Result<std::string> copied = copy_unique_file(library, "take", "wav", source, stop);
    EXPECT_FALSE(copied.ok()) << when;
    EXPECT_TRUE(fs::is_empty(library)) << when;
  }
  EXPECT_GT(written_when_stopped, 0u);
  EXPECT_LT(written_when_stopped, data.size());
  EXPECT_TRUE(content_of(source_path) == data);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesparo
