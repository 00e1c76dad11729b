/*
 * Locates folders on the pedal's mounted drive and in the local library, and filters their
 * listings by extension and file type. A drive lookup goes from the root to the SAMPLE or TABLE
 * folder, then to a slot folder such as SAMPLE3. Each step matches names ignoring ASCII case
 * through find_child_ignore_case, which never follows links. Local folders are created under
 * library_dir when missing. The drive's Firmware folder is created with that exact spelling when
 * no case-variant exists.
 */
#include "lib/drive/drive_folders.hpp"

#include "base/text_forms.hpp"
#include "lib/library/local_folders.hpp"
#include "platform/drive.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <algorithm>
#include <system_error>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// Shared by every function that turns a kind into a name, so they all fail with the same message.
Failure unknown_kind(std::string_view kind) {
  return fail("unknown storage kind: {}", kind);
}

// create_directories reports no error when the folder already exists, so repeated calls return the
// same path.
Result<fs::path> make_local_dir(const AppHandle& app, std::string_view name) {
  Result<fs::path> library = library_dir(app);
  if (!library) return library.failure();
  fs::path folder = *library / name;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("create {} dir failed: {}", name, platform::os_error_text(error));
  return folder;
}

// Returns the folder's regular files whose names carry `extension`, in sorted order.
Result<std::vector<fs::path>> list_files_with_extension(const fs::path& folder,
                                                        std::string_view extension) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return fail("read dir failed: {}", platform::os_error_text(error));
  std::vector<fs::path> paths;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    // The cheap name test comes first, so a status is fetched only for files with a matching
    // extension.
    if (!has_extension(path_text(path.filename()), extension)) continue;
    std::error_code status_error;
    // symlink_status does not follow links, so a link to a .wav file is passed over. An entry
    // whose status cannot be read is skipped rather than failing the listing.
    if (!fs::is_regular_file(listing->symlink_status(status_error)) || status_error) continue;
    paths.push_back(path);
  }
  // Paths compare component by component; within one folder that is the names' bytes.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

// Lengths are compared first, then the strings byte by byte after ascii_lower. For example,
// "Sample" equals "SAMPLE", but "SAMPLE" does not equal "SAMPLE3".
bool equals_ignoring_ascii_case(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

bool has_extension(std::string_view file_name, std::string_view extension) {
  // Only the last dot counts. "clip.WAV" matches "wav", and "a.b.bin" is a .bin file. ".wav" has
  // its dot at 0 and so has no extension. "clip." has an empty extension.
  std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return equals_ignoring_ascii_case(file_name.substr(dot + 1), extension);
}

// The name "._" alone, at two bytes, also counts.
bool is_apple_double_name(std::string_view file_name) {
  return file_name.size() >= 2 && file_name.substr(0, 2) == "._";
}

bool is_storage_kind(std::string_view kind) {
  return kind == "sample" || kind == "table";
}

Result<void> check_storage_kind(std::string_view kind) {
  if (!is_storage_kind(kind)) return unknown_kind(kind);
  return {};
}

Result<std::string> drive_kind_dir_name(std::string_view kind) {
  if (kind == "sample") return std::string("SAMPLE");
  if (kind == "table") return std::string("TABLE");
  return unknown_kind(kind);
}

// find_pedal_drive gives two outcomes: a failed lookup is passed on, while an empty result means
// no drive is mounted.
Result<fs::path> drive_root() {
  auto drive = platform::find_pedal_drive();
  if (!drive) return drive.failure();
  if (!*drive) return fail("VESPARO drive is not mounted");
  return fs::path((*drive)->mount);
}

Result<fs::path> drive_kind_dir(std::string_view kind) {
  Result<std::string> kind_name = drive_kind_dir_name(kind);
  if (!kind_name) return kind_name.failure();
  Result<fs::path> root = drive_root();
  if (!root) return root.failure();
  // A folder named "Sample" or "sample" is accepted. The path keeps the drive's own spelling.
  Result<std::optional<fs::path>> kind_folder = find_child_ignore_case(*root, *kind_name);
  if (!kind_folder) return kind_folder.failure();
  if (!*kind_folder) {
    return fail("no {} folder in {} (drive not formatted by the pedal?)", *kind_name,
                path_text(*root));
  }
  return **kind_folder;
}

Result<std::optional<fs::path>> slot_dir_in(const fs::path& kind_folder, std::string_view kind,
                                            std::uint8_t slot) {
  Result<std::string> kind_name = drive_kind_dir_name(kind);
  if (!kind_name) return kind_name.failure();
  // The slot is formatted as a decimal number, so slot 3 of "table" looks for "TABLE3". The slot's
  // range is not checked here.
  return find_child_ignore_case(kind_folder, fmt::format("{}{}", *kind_name, slot));
}

Result<std::optional<fs::path>> slot_dir(std::string_view kind, std::uint8_t slot) {
  // The range is checked before the drive is touched, so a bad slot fails even with no drive
  // mounted.
  if (slot < 1 || slot > SLOT_COUNT) return fail("slot must be 1-10, got {}", slot);
  Result<fs::path> kind_folder = drive_kind_dir(kind);
  if (!kind_folder) return kind_folder.failure();
  return slot_dir_in(*kind_folder, kind, slot);
}

Result<std::optional<fs::path>> find_child_ignore_case(const fs::path& folder,
                                                       std::string_view wanted) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return std::optional<fs::path>();
  std::optional<fs::path> link;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    if (!equals_ignoring_ascii_case(path_text(path.filename()), wanted)) continue;
    std::error_code status_error;
    const fs::file_status status = listing->symlink_status(status_error);
    if (status_error) continue;
    // A real folder wins over any link of the same name, even one listed earlier. When several
    // folders differ only in case, the first one listed is returned.
    if (fs::is_directory(status)) return std::optional<fs::path>(path);
    // Only the first matching link is remembered for the refusal message.
    if (fs::is_symlink(status) && !link) link = path;
  }
  // The refusal comes only after the whole listing has been read without finding a real folder.
  if (link) return drive_link_refusal(*link);
  return std::optional<fs::path>();
}

Failure drive_link_refusal(const fs::path& link) {
  return fail("{} is a link; links on the pedal's drive are not followed", path_text(link));
}

Result<fs::path> drive_firmware_dir() {
  Result<fs::path> root = drive_root();
  if (!root) return root.failure();
  Result<std::optional<fs::path>> found = find_child_ignore_case(*root, "Firmware");
  if (!found) return found.failure();
  if (*found) return **found;
  // The new folder is spelt "Firmware" because no case-variant of that name was found above.
  fs::path folder = *root / "Firmware";
  std::error_code error;
  fs::create_directories(folder, error);
  // create_directories returns without error if something of that name already stands there.
  // symlink_status, which does not follow links, confirms that a real folder is present; otherwise
  // the call fails with not_a_directory.
  if (!error && !fs::is_directory(fs::symlink_status(folder, error))) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) return fail("mkdir Firmware failed: {}", platform::os_error_text(error));
  return folder;
}

// All matching names are collected before any is deleted, so the folder is not changed while it is
// being listed.
void remove_apple_double(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return;
  std::vector<fs::path> companions;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    if (is_apple_double_name(path_text(path.filename()))) companions.push_back(path);
  }
  // A file's removal, not a tree's: a folder of such a name stays.
  for (const auto& path : companions) (void)platform::remove_file(path);
}

// The local folder names are lowercase plurals, unlike the drive's SAMPLE and TABLE.
Result<fs::path> local_kind_dir(const AppHandle& app, std::string_view kind) {
  if (kind == "sample") return make_local_dir(app, "samples");
  if (kind == "table") return make_local_dir(app, "tables");
  return unknown_kind(kind);
}

Result<fs::path> local_firmware_dir(const AppHandle& app) {
  return make_local_dir(app, "firmware");
}

Result<std::vector<fs::path>> list_wav_files(const fs::path& folder) {
  return list_files_with_extension(folder, "wav");
}

Result<std::vector<fs::path>> list_bin_files(const fs::path& folder) {
  return list_files_with_extension(folder, "bin");
}

}  // namespace vesparo
