// Six-gigabyte files that cost no disk space, as `truncate -s 6G` leaves them: a
// header of a chosen kind followed by zeros.
#pragma once

#include "support/wav_fixture.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vesparo::testing {

inline constexpr std::uint64_t SIX_GIB = std::uint64_t{6} << 30;

// The header of a 16-bit stereo recording at 48 kHz whose data chunk declares the
// largest size a chunk can; as a six-gigabyte file it holds 1,073,741,823 frames.
inline std::vector<char> recording_header() {
  const auto bytes = fixture::Riff()
                         .fmt({.channels = 2, .rate = 48000, .bits = 16})
                         .data({}, 0xFFFFFFFF)
                         .bytes(0xFFFFFFFF);
  return {bytes.begin(), bytes.end()};
}

// An application image header; the payload would be far beyond the app area.
inline std::vector<char> firmware_header() {
  return {'\x87', '\x77', '\xEF', '\xFC', '\xF0', 0, 0, 0};
}

// `head` followed by zeros up to six gigabytes.
inline void write_sparse(const std::filesystem::path& path, const std::vector<char>& head) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(head.data(), static_cast<std::streamsize>(head.size()));
  std::filesystem::resize_file(path, SIX_GIB);
}

}  // namespace vesparo::testing
