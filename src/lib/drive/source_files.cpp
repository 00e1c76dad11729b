/*
 * Turns path text supplied by the user into files the drive commands may read. library_source
 * canonicalises both the library folder and the path, and keeps only paths below that folder;
 * open_source_file and read_whole_file open the resolved target. FileSource serves ByteSource
 * reads of an open file through a 64 KiB window, and judges each read from disk by whether the
 * file changed after it was opened.
 */
#include "lib/drive/source_files.hpp"

#include "base/text_forms.hpp"
#include "lib/library/local_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <algorithm>

namespace vesparo {

namespace fs = std::filesystem;

fs::path path_argument(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return fs::path();
  return fs::path(std::string(path));
}

std::error_code resolve_existing(const fs::path& path, fs::path& resolved) {
  // An empty path, which is what path_argument gives for one containing a NUL, fails here instead
  // of being handed to canonical.
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::error_code error;
  resolved = fs::canonical(path, error);
  return error;
}

bool lies_below(const fs::path& path, const fs::path& folder) {
  // Example: for folder /lib, the path /lib/a.wav lies below it. /library/a.wav does not, since
  // the components "lib" and "library" differ, and /lib itself does not, because the path must go
  // on past the folder.
  auto [folder_end, path_at] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end() && path_at != path.end();
}

Result<fs::path> library_source(const AppHandle& app, std::string_view path) {
  Result<fs::path> library = library_dir(app);
  if (!library) return library.failure();
  fs::path canonical_library;
  if (auto error = resolve_existing(*library, canonical_library)) {
    return fail("library dir: {}", platform::os_error_text(error));
  }
  fs::path source;
  if (auto error = resolve_existing(path_argument(path), source)) {
    return fail("source not found: {}", platform::os_error_text(error));
  }
  if (!lies_below(source, canonical_library)) return fail("file must be inside the library folder");
  return source;
}

std::error_code open_source_file(const fs::path& path, platform::ReadableFile& file) {
  fs::path target;
  if (auto error = resolve_existing(path, target)) return error;
  return file.open(target);
}

std::error_code read_whole_file(const fs::path& path, std::uint64_t limit, ReadFile& file) {
  platform::ReadableFile source;
  if (auto error = open_source_file(path, source)) return error;
  // The limit is checked against the opened file's size before the buffer is sized, so an
  // oversized file costs no allocation.
  if (source.size() > limit) return std::make_error_code(std::errc::file_too_large);
  file.bytes.resize(source.size());
  if (auto error = source.read_at(0, file.bytes)) return error;
  file.modified = source.modified();
  return {};
}

namespace {

constexpr std::uint64_t WINDOW_BYTES = 65536;

}  // namespace

Result<void> FileSource::judge_read(std::error_code error) const {
  // A file cut short reads as an I/O error, and one rewritten in place reads without
  // one: either way the bytes may not belong to the file that was opened.
  if (file_.changed_since_open()) return fail("file changed while it was read");
  if (error) return fail("read failed: {}", platform::os_error_text(error));
  return {};
}

Result<void> FileSource::fill_window(std::uint64_t offset) {
  // The caller must keep the offset at most the file's size, or the subtraction wraps. Example:
  // size 100000 and offset 70000 give a 30000-byte window.
  const std::uint64_t count = std::min(WINDOW_BYTES, file_.size() - offset);
  window_.resize(static_cast<std::size_t>(count));
  window_start_ = offset;
  Result<void> judged = judge_read(file_.read_at(offset, window_));
  // A failed fill leaves an empty window that starts at the offset, so no later read can be served
  // from stale bytes.
  if (!judged) window_.clear();
  return judged;
}

Result<void> FileSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  // The test compares against size minus offset so that offset plus out.size() cannot overflow. An
  // offset equal to the size with an empty span still passes.
  if (offset > file_.size() || out.size() > file_.size() - offset) {
    return fail("read past the end ({} bytes at {} of {})", out.size(), offset, file_.size());
  }
  // Large reads go straight to the caller's buffer; small ones through the window.
  if (out.size() > WINDOW_BYTES / 2) return judge_read(file_.read_at(offset, out));
  const bool inside =
      offset >= window_start_ && offset + out.size() <= window_start_ + window_.size();
  if (!inside) {
    if (auto filled = fill_window(offset); !filled) return filled;
  }
  std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(offset - window_start_), out.size(),
              out.begin());
  return {};
}

std::uint64_t FileSource::skip_zeros(std::uint64_t offset) {
  // A hole of a sparse file is zeros without reading it.
  std::uint64_t at = file_.next_data(offset);
  if (at >= file_.size()) return at;
  // Within data, look no further than the window holds.
  if (at < window_start_ || at >= window_start_ + window_.size()) {
    // If the window cannot be filled, the data position itself is answered, as if a nonzero byte
    // stood there.
    if (!fill_window(at)) return at;
  }
  auto first = window_.begin() + static_cast<std::ptrdiff_t>(at - window_start_);
  auto nonzero = std::find_if(first, window_.end(), [](std::uint8_t b) { return b != 0; });
  // When the window holds only zeros from that point on, the answer is the window's end, which may
  // still be short of the file's end.
  return at + static_cast<std::uint64_t>(nonzero - first);
}

std::string file_name_text(const fs::path& path, std::string_view fallback) {
  fs::path name = path.filename();
  return name.empty() ? std::string(fallback) : path_text(name);
}

}  // namespace vesparo
