#pragma once
// File operations on the user's local folders that never leave a file half-replaced and
// never write through a link.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace vesparo::platform {

// Who may read a new file: as the system's defaults allow, or its owner alone (a copy
// of a user's file, which may have been private where it came from).
enum class NewFileAccess { usual, owner_only };

// Writes `data` into a new hidden file inside `folder`, flushed to the disk, and names
// it in `created`. The caller renames it into place or removes it.
std::error_code write_temporary_file(const std::filesystem::path& folder,
                                     std::span<const std::uint8_t> data,
                                     std::filesystem::path& created,
                                     NewFileAccess access = NewFileAccess::usual);

// Gives `path` the content `data`. The bytes go into a temporary file beside it and are
// renamed over `path` only once they are on the disk, so `path` holds its old content or
// the new one, never a part. A failure removes the temporary file. When `path` is a
// link, the link itself is replaced, never the file it points to. A file this process
// may not write is refused, as a write into it would be.
std::error_code replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Creates or truncates `path` and writes `data`, flushed to the disk; a link at `path`
// is refused. Meant for folders that only this process uses until they are complete.
std::error_code write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Moves `from` (a file or a folder) to `to` only when nothing exists at `to`; fails with
// `file_exists` otherwise.
std::error_code rename_without_replacing(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// Gives `from` the name `to`, replacing a file there in one step (a link at `to` is
// replaced itself). Renames past other programs' brief holds where the system allows.
std::error_code rename_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Removes the file or link `path` (never what a link names); a folder stays and is
// refused.
std::error_code remove_file(const std::filesystem::path& path);

// Creates a new empty folder inside `parent`, named `prefix` and a random suffix, that
// only this process uses.
std::error_code create_temporary_folder(const std::filesystem::path& parent,
                                        std::string_view prefix, std::filesystem::path& created);

// Makes the entries of `folder` (files created or renamed in it) durable, as far as the
// system lets an ordinary process.
std::error_code sync_folder(const std::filesystem::path& folder);

struct FileContent {
  std::vector<std::uint8_t> bytes;
  bool complete = false;  // false when the file holds more than the limit asked for
  std::chrono::system_clock::time_point modified;
};

// Reads a regular file, at most `limit` bytes of it. A link in the last component, a
// folder, a device or a pipe is refused (without blocking) rather than read.
std::error_code read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                  FileContent& content);

// A regular file opened for reading at any offset, so its size is known before any of
// it is read. Opening refuses what read_regular_file refuses.
class ReadableFile {
 public:
  ReadableFile() = default;
  ReadableFile(ReadableFile&& other) noexcept;
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile();

  std::error_code open(const std::filesystem::path& path);

  std::uint64_t size() const { return size_; }
  std::chrono::system_clock::time_point modified() const { return modified_; }

  // Exactly out.size() bytes from `offset`; a file that ends sooner is an I/O error.
  std::error_code read_at(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // Whether the file's size or last write time now differ from those at opening, so
  // that what was read may mix two versions of it. True when they cannot be asked.
  bool changed_since_open() const;

  // The first offset at or after `offset` that is not inside a hole of a sparse file
  // (size() when only a hole follows); `offset` when the file system cannot tell.
  std::uint64_t next_data(std::uint64_t offset) const;

  // A descriptor here, a HANDLE on Windows; -1 when closed.
  std::intptr_t native_handle() const { return handle_; }

 private:
  std::intptr_t handle_ = -1;
  std::uint64_t size_ = 0;
  std::chrono::system_clock::time_point modified_;
};

// Asked between the pieces of a copy; true ends it, and what it wrote goes.
using CopyStop = std::function<bool()>;

// Writes a copy of `source` into a new hidden file inside `folder`, a piece at a time and
// flushed to the disk, and names it in `created`; only its owner may read it, whatever
// the source allowed. Holes of a sparse file stay holes. The caller renames it into
// place or removes it. A copy that `stop` ends, or that fails, leaves no file and
// answers the error (std::errc::operation_canceled when stopped).
std::error_code write_temporary_copy(const std::filesystem::path& folder,
                                     const ReadableFile& source, std::filesystem::path& created,
                                     const CopyStop& stop = {});

}  // namespace vesparo::platform
