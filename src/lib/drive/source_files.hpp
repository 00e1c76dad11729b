#pragma once
// Reading the files the user hands to the drive commands.

#include "base/result.hpp"
#include "formats/byte_source.hpp"
#include "lib/app/app_handle.hpp"
#include "platform/safe_files.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vesparo {

// `path` as a path. A NUL in it would cut the name short at the system call and name
// another file, so such a path names nothing: the result is empty and every file
// operation on it fails.
std::filesystem::path path_argument(std::string_view path);

// The canonical form of `path`, links and relative parts resolved; the file must exist.
std::error_code resolve_existing(const std::filesystem::path& path,
                                 std::filesystem::path& resolved);

// The canonical path of `path`, which must lie below the library folder. Fails with
// the library folder's texts, "library dir: {}", "source not found: {}" or "file must
// be inside the library folder".
Result<std::filesystem::path> library_source(const AppHandle& app, std::string_view path);

// Whether `path` lies below `folder`, comparing whole components.
bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder);

struct ReadFile {
  std::vector<std::uint8_t> bytes;
  std::chrono::system_clock::time_point modified;
};

// The whole of a regular file, read through any link. A pipe or device is refused
// without blocking, and a file of more than `limit` bytes with `file_too_large` before
// any of it is read.
std::error_code read_whole_file(const std::filesystem::path& path, std::uint64_t limit,
                                ReadFile& file);

// A regular file opened through any link, as read_whole_file opens it, with nothing
// read yet.
std::error_code open_source_file(const std::filesystem::path& path, platform::ReadableFile& file);

// A user's file read where it lies, for readers that look only at what they need. Reads
// go through a small window, so walking chunk headers costs few system calls. Once the
// file changes after opening, every read from the disk fails with
// "file changed while it was read".
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const platform::ReadableFile& file) : file_(file) {}
  std::uint64_t size() const override { return file_.size(); }
  Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  std::uint64_t skip_zeros(std::uint64_t offset) override;

 private:
  // The outcome of a read from the disk that ended with `error`.
  Result<void> judge_read(std::error_code error) const;
  // Loads the window with the bytes from `offset` on; an empty window when that fails.
  Result<void> fill_window(std::uint64_t offset);

  const platform::ReadableFile& file_;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_start_ = 0;
};

// The file's name as text, or `fallback` when the path has none.
std::string file_name_text(const std::filesystem::path& path, std::string_view fallback = "");

}  // namespace vesparo
