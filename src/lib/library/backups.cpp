#include "lib/library/backups.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "base/utf8_text.hpp"
#include "lib/library/file_names.hpp"
#include "lib/library/local_folders.hpp"
#include "lib/library/preset_library.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

constexpr const char* MANIFEST_NAME = "manifest.json";

std::error_code link_refused() {
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// The folder of backup `dir_name`. Neither "backups" nor the backup folder may be a link.
Result<fs::path> backup_folder(const AppHandle& app, const std::string& dir_name,
                               std::error_code& link_error) {
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  fs::path backups = *root / "backups";
  fs::path folder = backups / dir_name;
  if (is_link(backups) || is_link(folder)) link_error = link_refused();
  return folder;
}

std::uint64_t folder_modified_ms(const fs::path& folder) {
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(folder, error);
  if (error) return 0;
  return modified_ms(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(time)));
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The name of the n-th try for a backup stamped `stamp`: the stamp itself, then
// "stamp-2", "stamp-3" ...
std::string backup_dir_name(const std::string& stamp, std::uint64_t n) {
  return n == 1 ? stamp : fmt::format("{}-{}", stamp, n);
}

// Removes a half-built backup; it was never visible under its real name.
void discard(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Whether `path` holds exactly `bytes`.
bool holds(const fs::path& path, std::span<const std::uint8_t> bytes) {
  platform::FileContent content;
  if (platform::read_regular_file(path, bytes.size(), content)) return false;
  return content.complete &&
         std::equal(content.bytes.begin(), content.bytes.end(), bytes.begin(), bytes.end());
}

// The first file of the backup in `folder` that is not there as it was written.
std::optional<std::string> first_not_as_written(const fs::path& folder,
                                                const std::vector<BackupFileIn>& files,
                                                const std::string& manifest) {
  for (const BackupFileIn& file : files) {
    if (!holds(folder / file.file_name, file.vps)) return file.file_name;
  }
  if (!holds(folder / MANIFEST_NAME, bytes_of(manifest))) return MANIFEST_NAME;
  return std::nullopt;
}

// Takes a backup that turned out not whole off the list: its manifest first, so that
// even what cannot be removed is never offered for a restore.
void withdraw(const fs::path& folder) {
  std::error_code ignored;
  fs::remove(folder / MANIFEST_NAME, ignored);
  fs::remove_all(folder, ignored);
}

}  // namespace

Result<std::vector<BackupEntry>> backup_list(const AppHandle& app) {
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  std::vector<BackupEntry> entries;
  fs::path backups = *root / "backups";
  if (is_link(backups)) return entries;
  std::error_code error;
  fs::directory_iterator listing(backups, error);
  if (error) return entries;

  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& folder = listing->path();
    std::error_code status_error;
    if (!fs::is_directory(fs::symlink_status(folder, status_error))) continue;
    // What could not be opened or deleted is not offered.
    if (!is_backup_name(path_text(folder.filename()))) continue;
    platform::FileContent manifest;
    if (platform::read_regular_file(folder / MANIFEST_NAME, BACKUP_MANIFEST_MAX_BYTES, manifest)) {
      continue;
    }
    if (!manifest.complete) {
      log_line(fmt::format("backup {} left out: its {} is larger than {} bytes",
                           path_text(folder.filename()), MANIFEST_NAME, BACKUP_MANIFEST_MAX_BYTES));
      continue;
    }
    std::string text(manifest.bytes.begin(), manifest.bytes.end());
    if (!is_valid_utf8(text)) continue;
    entries.push_back(BackupEntry{path_text(folder.filename()), path_text(folder), std::move(text),
                                  folder_modified_ms(folder)});
  }
  sort_newest_first(entries);
  return entries;
}

Result<std::vector<BackupFile>> backup_read(const AppHandle& app, const std::string& dir_name) {
  if (!is_backup_name(dir_name)) return fail("bad dir name: {}", quoted_name(dir_name));
  std::error_code error;
  Result<fs::path> folder = backup_folder(app, dir_name, error);
  if (!folder) return folder.failure();
  if (error) return fail("read backup dir failed: {}", platform::os_error_text(error));
  // Made once, not assigned: GCC 12's library lacks what an assignment calls at -Os.
  fs::directory_iterator listing(*folder, error);
  if (error) return fail("read backup dir failed: {}", platform::os_error_text(error));

  std::vector<BackupFile> files;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    if (!has_preset_extension(path_text(path.filename()))) continue;
    platform::FileContent content;
    if (platform::read_regular_file(path, PRESET_IMAGE_SIZE, content)) continue;
    if (!content.complete || content.bytes.size() != PRESET_IMAGE_SIZE) continue;
    files.push_back(BackupFile{path_text(path.filename()), std::move(content.bytes)});
  }
  return files;
}

Result<void> backup_delete(const AppHandle& app, const std::string& dir_name) {
  if (!is_backup_name(dir_name)) return fail("bad dir name: {}", quoted_name(dir_name));
  std::error_code link_error;
  Result<fs::path> folder = backup_folder(app, dir_name, link_error);
  if (!folder) return folder.failure();
  std::error_code error;
  if (link_error || !fs::is_regular_file(fs::symlink_status(*folder / MANIFEST_NAME, error))) {
    return fail("not a backup folder (no manifest.json)");
  }
  fs::remove_all(*folder, error);
  if (error) return fail("delete failed: {}", platform::os_error_text(error));
  return {};
}

Result<std::string> backup_save_all(const AppHandle& app, const std::string& stamp,
                                    const std::vector<BackupFileIn>& files,
                                    const std::string& manifest) {
  return backup_save_all_observed(app, stamp, files, manifest, {});
}

Result<std::string> backup_save_all_observed(const AppHandle& app, const std::string& stamp,
                                             const std::vector<BackupFileIn>& files,
                                             const std::string& manifest,
                                             const BackupPlaced& placed) {
  if (!is_backup_name(stamp)) return fail("bad stamp: {}", quoted_name(stamp));
  if (files.size() > BACKUP_MAX_FILES) {
    return fail("too many files: {} (a backup holds at most {})", files.size(), BACKUP_MAX_FILES);
  }
  // Two rows of one name would land in one file, the later one kept; names that differ in
  // case only are one file where the file system ignores case.
  std::set<std::string> taken = {ascii_lowercase(MANIFEST_NAME)};
  for (const BackupFileIn& file : files) {
    if (!is_backup_name(file.file_name))
      return fail("bad file name: {}", quoted_name(file.file_name));
    if (file.vps.size() != PRESET_IMAGE_SIZE) {
      return fail("{}: vps must be {} bytes, got {}", file.file_name, PRESET_IMAGE_SIZE,
                  file.vps.size());
    }
    if (!taken.insert(ascii_lowercase(file.file_name)).second) {
      return fail("duplicate file name: {}", quoted_name(file.file_name));
    }
  }
  if (manifest.size() > BACKUP_MANIFEST_MAX_BYTES) {
    return fail("manifest too large ({} bytes, at most {})", manifest.size(),
                BACKUP_MANIFEST_MAX_BYTES);
  }
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  fs::path backups = *root / "backups";

  std::error_code error;
  fs::create_directories(backups, error);
  if (!error && is_link(backups)) error = link_refused();
  if (error) return fail("create backup dir failed: {}", platform::os_error_text(error));

  // The backup is built in a hidden folder beside "backups" and renamed into place only
  // when complete, so a failure or a crash never leaves a half-written backup behind.
  fs::path building;
  if (auto failed = platform::create_temporary_folder(*root, ".backup-", building)) {
    return fail("create backup dir failed: {}", platform::os_error_text(failed));
  }
  for (const BackupFileIn& file : files) {
    if (auto failed = platform::write_file(building / file.file_name, file.vps)) {
      discard(building);
      return fail("write {} failed: {}", file.file_name, platform::os_error_text(failed));
    }
  }
  if (auto failed = platform::write_file(building / MANIFEST_NAME, bytes_of(manifest))) {
    discard(building);
    return fail("write manifest failed: {}", platform::os_error_text(failed));
  }
  platform::sync_folder(building);
  // The rename refuses a taken name, so no backup is ever merged into another.
  // Bounded, so a platform that answers "exists" for another reason cannot hold the caller.
  constexpr std::uint64_t MOST_BACKUPS_PER_STAMP = 1000;
  for (std::uint64_t n = 1; n <= MOST_BACKUPS_PER_STAMP; ++n) {
    const fs::path target = backups / backup_dir_name(stamp, n);
    std::error_code failed = platform::rename_without_replacing(building, target);
    if (!failed) {
      if (placed) placed(target);
      // What was written is not yet what is there: anything may have taken or changed a
      // file of the folder on its way.
      if (auto missing = first_not_as_written(target, files, manifest)) {
        withdraw(target);
        return fail("backup {} not saved: {} was missing or changed after it was written", stamp,
                    *missing);
      }
      return path_text(target);
    }
    if (failed != std::errc::file_exists && failed != std::errc::directory_not_empty) {
      discard(building);
      return fail("create backup dir failed: {}", platform::os_error_text(failed));
    }
  }
  discard(building);
  return fail("backup {} already exists", stamp);
}

}  // namespace vesparo
