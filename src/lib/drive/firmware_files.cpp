/*
 * Judges firmware image files for the firmware lists. firmware_file_entry opens a file,
 * read_firmware_file loads all of it or only its header when it is longer than any image, and
 * describe_firmware_file picks between a header-and-length check and a full one. The full check,
 * describe_firmware_image, validates the image and then compares it with a ".sha256" sidecar that
 * find_sha256_sidecar locates and read_sha256_sidecar loads. Every failure along the way becomes
 * the entry's detail text rather than an error of the listing.
 */
#include "lib/drive/firmware_files.hpp"

#include "base/text_forms.hpp"
#include "formats/firmware_image.hpp"
#include "lib/drive/drive_folders.hpp"
#include "lib/drive/source_files.hpp"
#include "platform/os_error.hpp"

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// Whether a candidate name is there at all; a link counts as itself, never followed.
Result<bool> sidecar_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // A missing name is the ordinary answer for a candidate, so it is tested before any error and
  // yields false, which lets the search try the next name.
  if (status.type() == fs::file_type::not_found) return false;
  if (error) return fail("{}", platform::os_error_text(error));
  // A link beside an image could only lead to a file elsewhere; a pipe would hold the
  // read. Passing either over would install without the check the user asked for.
  if (status.type() != fs::file_type::regular) {
    return fail("{} is not a plain file", file_name_text(path));
  }
  return true;
}

}  // namespace

Result<std::optional<fs::path>> find_sha256_sidecar(const fs::path& image_path) {
  fs::path appended = image_path;
  appended += ".sha256";
  fs::path replaced = image_path;
  replaced.replace_extension("sha256");
  // Example: for "fw.bin" the candidates are "fw.bin.sha256", then "fw.sha256". The first one
  // present wins, and a failure on the first stops the search without trying the second.
  for (const fs::path& candidate : {appended, replaced}) {
    Result<bool> exists = sidecar_exists(candidate);
    if (!exists) return exists.failure();
    if (*exists) return std::optional<fs::path>(candidate);
  }
  return std::optional<fs::path>();
}

std::error_code read_sha256_sidecar(const fs::path& sidecar, std::vector<std::uint8_t>& bytes) {
  platform::FileContent content;
  if (auto error = platform::read_regular_file(sidecar, SIDECAR_MAX_BYTES, content)) return error;
  // An incomplete read means the sidecar ran past SIDECAR_MAX_BYTES, so it is refused as too large
  // rather than checked on a partial text.
  if (!content.complete) return std::make_error_code(std::errc::file_too_large);
  bytes = std::move(content.bytes);
  return {};
}

Result<SidecarCheck> check_sha256_sidecar(const fs::path& image_path,
                                          std::span<const std::uint8_t> image) {
  Result<std::optional<fs::path>> sidecar = find_sha256_sidecar(image_path);
  if (!sidecar) return fail("cannot read the .sha256 sidecar: {}", sidecar.error());
  if (!*sidecar) return SidecarCheck::no_sidecar;
  std::vector<std::uint8_t> text;
  if (auto error = read_sha256_sidecar(**sidecar, text)) {
    return fail("cannot read the .sha256 sidecar: {}", platform::os_error_text(error));
  }
  // A failure from check_sha256_text is passed on unchanged, so a sidecar that does not check out
  // fails the whole description instead of counting as no_sidecar.
  if (auto checked = check_sha256_text(text, image); !checked) return checked.failure();
  return SidecarCheck::matched;
}

Result<std::string> describe_firmware_image(const fs::path& image_path,
                                            std::span<const std::uint8_t> image) {
  // The image itself is checked first, so a bad image is refused before any sidecar is looked for.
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
  // A buffer shorter than the file means read_firmware_file kept only the header, so the file is
  // judged by its header and true length, with no sidecar check.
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
  // This check comes last, so an AppleDouble file is marked invalid even when its bytes would
  // pass.
  if (is_apple_double_name(entry.file_name)) {
    entry.valid = false;
    entry.detail = "AppleDouble junk (blocks the bootloader's *.bin search)";
  }
  return entry;
}

}  // namespace vesparo
