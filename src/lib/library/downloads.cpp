#include "lib/library/downloads.hpp"

#include "base/text_forms.hpp"
#include "lib/library/file_names.hpp"
#include "lib/library/leftover_files.hpp"
#include "lib/library/local_folders.hpp"
#include "lib/library/preset_library.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vesparo {

namespace {

constexpr std::array<std::uint8_t, 4> PNG_SIGNATURE_START = {0x89, 0x50, 0x4E, 0x47};

}  // namespace

Result<std::string> save_to_downloads(std::string_view stem, std::string_view extension,
                                      std::span<const std::uint8_t> data) {
  const std::optional<std::filesystem::path> downloads = platform::downloads_dir();
  if (!downloads) return fail("HOME not set");
  // A fresh account may have no Downloads yet; the save makes it, as a browser
  // does, but never a home folder that is missing.
  std::error_code error;
  std::filesystem::create_directory(*downloads, error);
  if (error) return fail("write failed: {}", platform::os_error_text(error));
  return write_unique_file(*downloads, stem, extension, data);
}

void remove_leftover_downloads() {
  const std::optional<std::filesystem::path> folder = platform::downloads_dir();
  if (!folder) return;
  remove_leftover_temporaries(std::span(&*folder, 1));
}

Result<std::string> save_capture_png(const std::vector<std::uint8_t>& png,
                                     const std::string& name) {
  if (png.size() < PNG_SIGNATURE_START.size() ||
      !std::equal(PNG_SIGNATURE_START.begin(), PNG_SIGNATURE_START.end(), png.begin())) {
    return fail("not a PNG (bad signature)");
  }
  return save_to_downloads("oledcap_" + sanitize_file_name(name), "png", png);
}

Result<std::string> save_vps(const std::vector<std::uint8_t>& vps, const std::string& name) {
  if (vps.size() != PRESET_IMAGE_SIZE) {
    return fail("vps must be exactly {} bytes, got {}", PRESET_IMAGE_SIZE, vps.size());
  }
  // The name becomes the file's name, which a NUL would end early on other roads.
  if (name.find('\0') != std::string::npos) return fail("bad name: {}", quoted_name(name));
  return save_to_downloads(sanitize_file_name(name), "vps", vps);
}

}  // namespace vesparo
