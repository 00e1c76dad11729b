/*
 * Lists firmware images on the drive and in the local library, installs one onto the drive, and
 * clears them. An install reads and describes its source before taking drive_write_lock. It then
 * holds the lock while it finds the Firmware folder, places the verified image and removes "._"
 * companions. Clearing takes the same lock for its deletions, while listing and reveal take no
 * lock.
 */
#include "lib/drive/firmware_commands.hpp"

#include "base/text_forms.hpp"
#include "lib/drive/drive_folders.hpp"
#include "lib/drive/drive_lock.hpp"
#include "lib/drive/firmware_files.hpp"
#include "lib/drive/source_files.hpp"
#include "lib/library/local_folders.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <algorithm>
#include <mutex>

namespace vesparo {

namespace fs = std::filesystem;

// "UPDATE.BIN" passes, while "._update.bin" and "update.bin.txt" do not.
bool is_loadable_firmware_name(std::string_view file_name) {
  return has_extension(file_name, "bin") && !is_apple_double_name(file_name);
}

// Unlike the local list, these entries keep list_bin_files' path order and include any "._" files.
Result<std::vector<FirmwareFile>> storage_fw_status() {
  Result<fs::path> folder = drive_firmware_dir();
  if (!folder) return folder.failure();
  Result<std::vector<fs::path>> images = list_bin_files(*folder);
  if (!images) return images.failure();
  std::vector<FirmwareFile> entries;
  for (const auto& image : *images) entries.push_back(firmware_file_entry(image));
  return entries;
}

Result<std::vector<FirmwareFile>> storage_fw_local_list(const AppHandle& app) {
  Result<fs::path> folder = local_firmware_dir(app);
  if (!folder) return folder.failure();
  Result<std::vector<fs::path>> images = list_bin_files(*folder);
  if (!images) return images.failure();
  std::vector<FirmwareFile> entries;
  for (const auto& image : *images) {
    if (is_apple_double_name(file_name_text(image))) continue;
    entries.push_back(firmware_file_entry(image));
  }
  // Entries are sorted by the bytes of their file names.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
    return left.file_name < right.file_name;
  });
  return entries;
}

Result<std::string> storage_fw_install(const AppHandle& app, const std::string& path) {
  // Installs through the real drive's file access; install_firmware takes the access as an
  // argument.
  return install_firmware(app, path, device_file_access());
}

Result<std::string> install_firmware(const AppHandle& app, const std::string& path,
                                     const DriveFileAccess& files) {
  Result<fs::path> source = library_source(app, path);
  if (!source) return source.failure();
  const std::string name = file_name_text(*source, "firmware.bin");
  // The pedal looks only for *.bin files and stops at "._" companions; placing any
  // other name would report a verified update that never happens.
  if (!is_loadable_firmware_name(name)) {
    return fail("{} is not a firmware file the pedal loads (a .bin file not starting with ._)",
                name);
  }
  // The reading and describing are done before the lock is taken, so a slow source does not hold
  // up other drive writes.
  platform::ReadableFile file;
  std::vector<std::uint8_t> image;
  std::error_code read_error = open_source_file(*source, file);
  if (!read_error) read_error = read_firmware_file(file, image);
  if (read_error) return fail("read failed: {}", platform::os_error_text(read_error));
  Result<std::string> detail = describe_firmware_file(*source, file, image);
  if (!detail) return detail.failure();

  // The lock is held until return, so no other drive command can interleave with the folder
  // lookup, the placement or the companion removal.
  std::lock_guard lock(drive_write_lock());
  Result<fs::path> folder = drive_firmware_dir();
  if (!folder) return folder.failure();
  // Old images go only once the new one has been verified and placed, so a failed or
  // interrupted install leaves the drive with an image: the one it had or the new one.
  Result<void> placed =
      place_verified_file(app, *folder, name, firmware_placement_rule(), image, files);
  if (!placed) return placed.failure();
  // Runs only after a successful placement; a companion that cannot be removed stays without
  // failing the install.
  remove_apple_double(*folder);
  // For example, "fw.bin — <detail>, verified ✓", with an em dash and a check mark.
  return fmt::format("{} \u2014 {}, verified \u2713", name, *detail);
}

Result<std::vector<std::string>> storage_fw_clear() {
  std::lock_guard lock(drive_write_lock());
  Result<fs::path> folder = drive_firmware_dir();
  if (!folder) return folder.failure();
  Result<std::vector<fs::path>> images = list_bin_files(*folder);
  if (!images) return images.failure();
  std::vector<std::string> removed;
  for (const auto& image : *images) {
    // The first failed removal ends the call. Files already removed stay gone, and their names are
    // not returned.
    if (auto error = platform::remove_file(image)) {
      return fail("remove failed: {}", platform::os_error_text(error));
    }
    removed.push_back(file_name_text(image));
  }
  // Reached only when every image was removed.
  remove_apple_double(*folder);
  return removed;
}

Result<std::string> storage_fw_local_reveal(const AppHandle& app) {
  Result<fs::path> folder = local_firmware_dir(app);
  if (!folder) return folder.failure();
  return reveal_folder(*folder);
}

}  // namespace vesparo
