#pragma once
// Runs a peer program (sox, aubio) and times it; the benchmarks compare against them.

#include "support/child_process.hpp"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vesparo::bench {

inline bool program_exists(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (std::filesystem::exists(std::filesystem::path(dir) / name)) return true;
  }
  return false;
}

// Runs the program with its arguments (no shell), its standard output into `output_file`
// when given; returns the wall time in seconds, or a negative value on failure.
inline double run_timed(const std::vector<std::string>& argv, const std::string& output_file = {}) {
  testing::ChildOptions options;
  options.output =
      output_file.empty() ? testing::Stream::discarded() : testing::Stream::in_file(output_file);
  options.errors = testing::Stream::discarded();
  const auto start = std::chrono::steady_clock::now();
  testing::ChildProcess peer(argv, std::move(options));
  if (!peer.started()) return -1.0;
  const int status = peer.wait();
  const auto stop = std::chrono::steady_clock::now();
  if (status != 0) return -1.0;
  return std::chrono::duration<double>(stop - start).count();
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vesparo-audio-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vesparo::bench
