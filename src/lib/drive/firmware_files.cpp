#include "lib/drive/firmware_files.hpp"

#include "base/text_forms.hpp"
#include "formats/firmware_image.hpp"
#include "lib/drive/drive_folders.hpp"
#include "lib/drive/source_files.hpp"
#include "platform/os_error.hpp"

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// A link is never taken for a sidecar: beside an image on the pedal's drive it could
// only lead to a file elsewhere.
bool is_existing_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
}

}  // namespace

std::optional<fs::path> find_sha256_sidecar(const fs::path& image_path) {
  fs::path appended = image_path;
  appended += ".sha256";
  if (is_existing_regular_file(appended)) return appended;
  fs::path replaced = image_path;
  replaced.replace_extension("sha256");
  if (is_existing_regular_file(replaced)) return replaced;
  return std::nullopt;
}

Result<SidecarCheck> check_sha256_sidecar(const fs::path& image_path,
                                          std::span<const std::uint8_t> image) {
  std::optional<fs::path> sidecar = find_sha256_sidecar(image_path);
  if (!sidecar) return SidecarCheck::no_sidecar;
  ReadFile text;
  if (auto error = read_whole_file(*sidecar, SIDECAR_MAX_BYTES, text)) {
    return fail("cannot read the .sha256 sidecar: {}", platform::os_error_text(error));
  }
  if (auto checked = check_sha256_text(text.bytes, image); !checked) return checked.failure();
  return SidecarCheck::matched;
}

Result<std::string> describe_firmware_image(const fs::path& image_path,
                                            std::span<const std::uint8_t> image) {
  Result<std::string> description = check_update_image(image);
  if (!description) return description;
  Result<SidecarCheck> sidecar = check_sha256_sidecar(image_path, image);
  if (!sidecar) return sidecar.failure();
  if (*sidecar == SidecarCheck::matched) return fmt::format("{}, sha256 OK \u2713", *description);
  return description;
}

std::error_code read_firmware_file(const platform::ReadableFile& file,
                                   std::vector<std::uint8_t>& image) {
  image.resize(file.size() > FIRMWARE_IMAGE_MAX_BYTES ? UPDATE_IMAGE_HEADER_SIZE : file.size());
  return file.read_at(0, image);
}

Result<std::string> describe_firmware_file(const fs::path& image_path,
                                           const platform::ReadableFile& file,
                                           std::span<const std::uint8_t> image) {
  if (image.size() < file.size()) return check_update_header(image, file.size());
  return describe_firmware_image(image_path, image);
}

FirmwareFile firmware_file_entry(const fs::path& path) {
  FirmwareFile entry;
  entry.file_name = file_name_text(path);
  entry.path = path_text(path);
  platform::ReadableFile file;
  std::vector<std::uint8_t> image;
  // A listed image is never a link, and none is followed should one appear meanwhile.
  std::error_code error = file.open(path);
  if (!error) error = read_firmware_file(file, image);
  if (error) {
    entry.detail = fmt::format("unreadable: {}", platform::os_error_text(error));
  } else {
    entry.size = file.size();
    Result<std::string> described = describe_firmware_file(path, file, image);
    entry.valid = described.ok();
    entry.detail = described ? *described : described.error();
  }
  if (is_apple_double_name(entry.file_name)) {
    entry.valid = false;
    entry.detail = "AppleDouble junk (blocks the bootloader's *.bin search)";
  }
  return entry;
}

}  // namespace vesparo
