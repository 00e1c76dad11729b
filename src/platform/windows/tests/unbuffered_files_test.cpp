/*
 * Tests, in a fresh temporary folder, that bytes written through WriteThroughFile come back
 * unchanged through UnbufferedReadFile, and that create empties an existing file and refuses a
 * device name while leaving the folder untouched.
 */
#include "platform/unbuffered_files.hpp"

#include "test_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vesparo::platform {
namespace {

using UnbufferedFiles = testing::TestFolder;

// The read buffer is aligned to UNBUFFERED_ALIGNMENT and spans four times it, as reads on a handle
// opened without buffering require; make_unique keeps that alignment through C++17's aligned new.
struct alignas(UNBUFFERED_ALIGNMENT) Block {
  std::uint8_t bytes[UNBUFFERED_ALIGNMENT * 4];
};

TEST_F(UnbufferedFiles, WrittenThroughAndReadBackPastTheCache) {
  // Five blocks plus 123 bytes leave a tail shorter than one block, so the last read returns a
  // partial count before the zero that ends the loop.
  std::vector<std::uint8_t> data(UNBUFFERED_ALIGNMENT * 5 + 123);
  for (std::size_t at = 0; at < data.size(); ++at) data[at] = static_cast<std::uint8_t>(at % 253);
  const auto path = folder_ / L"SAMPLE_\u00F6.WAV";

  WriteThroughFile out;
  ASSERT_FALSE(out.create(path));
  std::span<const std::uint8_t> rest(data);
  while (!rest.empty()) {
    std::size_t written = 0;
    // Pieces of at most 5000 bytes, advanced by the count write reports, since a write may take
    // less than asked.
    ASSERT_FALSE(out.write(rest.first(std::min<std::size_t>(rest.size(), 5000)), written));
    ASSERT_GT(written, 0u);
    rest = rest.subspan(written);
  }
  ASSERT_FALSE(out.flush());
  ASSERT_FALSE(out.close());

  auto block = std::make_unique<Block>();
  UnbufferedReadFile in;
  ASSERT_FALSE(in.open(path));
  std::vector<std::uint8_t> read_back;
  for (;;) {
    std::size_t got = 0;
    ASSERT_FALSE(in.read(block->bytes, got));
    if (got == 0) break;
    read_back.insert(read_back.end(), block->bytes, block->bytes + got);
  }
  EXPECT_EQ(read_back, data);
}

TEST_F(UnbufferedFiles, CreatingEmptiesTheFileAndRefusesDeviceNames) {
  const auto path = folder_ / L"table.wav";
  ASSERT_FALSE(write_file(path, testing::bytes("a longer old content")));
  WriteThroughFile out;
  ASSERT_FALSE(out.create(path));
  std::size_t written = 0;
  ASSERT_FALSE(out.write(testing::bytes("new"), written));
  ASSERT_FALSE(out.close());
  EXPECT_EQ(testing::content_of(path), "new");

  WriteThroughFile device;
  // "NUL.wav" is a device whatever its extension; win32_path refuses it before anything is opened,
  // so only table.wav remains.
  EXPECT_EQ(device.create(folder_ / L"NUL.wav"),
            std::error_code(ERROR_INVALID_NAME, std::system_category()));
  EXPECT_EQ(names(), std::set<std::wstring>{L"table.wav"});
}

}  // namespace
}  // namespace vesparo::platform
