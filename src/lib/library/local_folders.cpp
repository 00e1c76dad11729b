#include "lib/library/local_folders.hpp"

#include "base/text_forms.hpp"
#include "platform/file_manager.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <fmt/format.h>

#include <system_error>

namespace vesparo {

namespace fs = std::filesystem;

Result<fs::path> library_dir(const AppHandle& app) {
  Result<fs::path> app_data = app.app_data_dir();
  if (!app_data) return fail("app data dir: {}", app_data.error());
  fs::path root = *app_data / "library";
  // Should the data folder be gone, it is made again as the start makes it.
  std::error_code error = platform::make_private_folder(*app_data);
  if (!error) fs::create_directories(root, error);
  if (error) return fail("create library dir failed: {}", platform::os_error_text(error));
  return root;
}

namespace {

// Gives the finished temporary file the first free name of the series.
Result<std::string> name_uniquely(const fs::path& folder, std::string_view stem,
                                  std::string_view extension, const fs::path& temporary) {
  for (std::uint64_t n = 0;; ++n) {
    std::string name = n == 0 ? fmt::format("{}.{}", stem, extension)
                              : fmt::format("{} ({}).{}", stem, n, extension);
    fs::path candidate = folder / name;
    std::error_code error = platform::rename_without_replacing(temporary, candidate);
    if (!error) return path_text(candidate);
    if (error != std::errc::file_exists) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return fail("write failed: {}", platform::os_error_text(error));
    }
  }
}

}  // namespace

Result<std::string> write_unique_file(const fs::path& folder, std::string_view stem,
                                      std::string_view extension,
                                      std::span<const std::uint8_t> data,
                                      platform::NewFileAccess access) {
  // The bytes reach the disk under a hidden name first; the rename that gives them
  // their real name refuses a taken name, so deciding on a name and writing it are
  // one step and a crash never leaves a partial file under a preset's name.
  fs::path temporary;
  if (auto error = platform::write_temporary_file(folder, data, temporary, access)) {
    return fail("write failed: {}", platform::os_error_text(error));
  }
  return name_uniquely(folder, stem, extension, temporary);
}

Result<std::string> copy_unique_file(const fs::path& folder, std::string_view stem,
                                     std::string_view extension,
                                     const platform::ReadableFile& source,
                                     const platform::CopyStop& stop) {
  fs::path temporary;
  if (auto error = platform::write_temporary_copy(folder, source, temporary, stop)) {
    return fail("write failed: {}", platform::os_error_text(error));
  }
  return name_uniquely(folder, stem, extension, temporary);
}

Result<std::string> reveal_folder(const fs::path& folder) {
  Result<void> started = platform::reveal_in_file_manager(folder);
  if (!started) return started.failure();
  return path_text(folder);
}

std::uint64_t modified_ms(std::chrono::system_clock::time_point time) {
  auto milliseconds =
      std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

bool is_link(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::symlink;
}

}  // namespace vesparo
