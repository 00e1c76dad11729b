#include "lib/library/preset_library.hpp"

#include "base/text_forms.hpp"
#include "lib/library/file_names.hpp"
#include "lib/library/local_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

Result<void> check_image_size(const std::vector<std::uint8_t>& vps) {
  if (vps.size() != PRESET_IMAGE_SIZE) {
    return fail("vps must be exactly {} bytes, got {}", PRESET_IMAGE_SIZE, vps.size());
  }
  return {};
}

Result<void> check_file_name(const std::string& file_name) {
  if (!check_library_file_name(file_name)) return fail("bad file name: {}", quoted_name(file_name));
  return {};
}

// The library file `file_name`, which must exist. A link, a pipe, a device or a socket
// under that name is no preset of the library (the listing passes over it), so it counts
// as missing and is never replaced; a folder stays to be refused by the write.
Result<fs::path> existing_library_file(const fs::path& root, const std::string& file_name) {
  fs::path path = root / file_name;
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (error || !(fs::is_regular_file(status) || fs::is_directory(status))) {
    return fail("{} not found", file_name);
  }
  return path;
}

// Removes the entry itself, as a file: a link is removed, never what it points to, and a
// folder under a preset's name is refused rather than taken away with it.
std::error_code remove_file_entry(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (error) return error;
  if (fs::is_directory(status)) return std::make_error_code(std::errc::is_a_directory);
  if (!fs::remove(path, error) && !error) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return error;
}

// Whether the file already carries the name `stem` gives: the stem itself, or the stem
// with the number a free name got (LEAD (1).vps for LEAD).
bool carries_stem(const std::string& file_name, const std::string& stem) {
  const std::string own = path_text(fs::path(file_name).stem());
  if (own == stem) return true;
  const std::string numbered = stem + " (";
  if (!own.starts_with(numbered) || !own.ends_with(')')) return false;
  const std::string_view number =
      std::string_view(own).substr(numbered.size(), own.size() - numbered.size() - 1);
  return !number.empty() &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Result<std::vector<LibraryEntry>> library_list(const AppHandle& app) {
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  std::error_code error;
  fs::directory_iterator listing(*root, error);
  if (error) return fail("read library dir failed: {}", platform::os_error_text(error));

  std::vector<LibraryEntry> entries;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    if (!has_preset_extension(path_text(path.filename()))) continue;
    platform::FileContent content;
    // Links are not followed, and the read refuses folders and anything but a file.
    if (platform::read_regular_file(path, PRESET_IMAGE_SIZE, content)) continue;
    if (!content.complete || content.bytes.size() != PRESET_IMAGE_SIZE) continue;
    entries.push_back(LibraryEntry{path_text(path.filename()), path_text(path),
                                   std::move(content.bytes), modified_ms(content.modified)});
  }
  sort_newest_first(entries);
  return entries;
}

Result<std::string> library_save(const AppHandle& app, const std::vector<std::uint8_t>& vps,
                                 const std::string& name) {
  if (auto checked = check_image_size(vps); !checked) return checked.failure();
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  return write_unique_file(*root, sanitize_file_name(name), "vps", vps);
}

Result<std::string> library_overwrite(const AppHandle& app, const std::string& file_name,
                                      const std::vector<std::uint8_t>& vps) {
  if (auto checked = check_image_size(vps); !checked) return checked.failure();
  if (auto checked = check_file_name(file_name); !checked) return checked.failure();
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  Result<fs::path> path = existing_library_file(*root, file_name);
  if (!path) return path.failure();
  // Written beside the file and renamed over it, so a failure keeps the old preset whole.
  if (auto error = platform::replace_file(*path, vps)) {
    return fail("write failed: {}", platform::os_error_text(error));
  }
  return path_text(*path);
}

Result<std::string> library_rename(const AppHandle& app, const std::string& file_name,
                                   const std::vector<std::uint8_t>& vps, const std::string& name) {
  if (auto checked = check_image_size(vps); !checked) return checked.failure();
  if (auto checked = check_file_name(file_name); !checked) return checked.failure();
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  Result<fs::path> old_path = existing_library_file(*root, file_name);
  if (!old_path) return old_path.failure();
  // Refused before the new file exists, so a failed rename leaves no second preset behind.
  std::error_code probe;
  if (fs::is_directory(fs::symlink_status(*old_path, probe))) {
    return fail("remove old failed: {}",
                platform::os_error_text(std::make_error_code(std::errc::is_a_directory)));
  }
  // The same name keeps its file: written in place, never moved to the next free number.
  const std::string stem = sanitize_file_name(name);
  if (carries_stem(file_name, stem)) {
    if (auto error = platform::replace_file(*old_path, vps)) {
      return fail("write failed: {}", platform::os_error_text(error));
    }
    return path_text(*old_path);
  }
  Result<std::string> new_path = write_unique_file(*root, stem, "vps", vps);
  if (!new_path) return new_path.failure();
  if (*new_path != path_text(*old_path)) {
    if (auto error = remove_file_entry(*old_path)) {
      return fail("remove old failed: {}", platform::os_error_text(error));
    }
  }
  return new_path;
}

Result<void> library_delete(const AppHandle& app, const std::string& file_name) {
  if (auto checked = check_file_name(file_name); !checked) return checked.failure();
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  if (auto error = remove_file_entry(*root / file_name)) {
    return fail("delete failed: {}", platform::os_error_text(error));
  }
  return {};
}

Result<std::string> library_reveal(const AppHandle& app) {
  Result<fs::path> root = library_dir(app);
  if (!root) return root.failure();
  return reveal_folder(*root);
}

}  // namespace vesparo
