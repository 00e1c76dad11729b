#include "lib/drive/source_files.hpp"

#include "lib/library/local_folders.hpp"
#include "lib/library/text_forms.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

#include <algorithm>
#include <limits>

namespace vesparo {

namespace fs = std::filesystem;

fs::path path_argument(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return fs::path();
  return fs::path(std::string(path));
}

std::error_code resolve_existing(const fs::path& path, fs::path& resolved) {
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::error_code error;
  resolved = fs::canonical(path, error);
  return error;
}

bool lies_below(const fs::path& path, const fs::path& folder) {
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

std::error_code read_whole_file(const fs::path& path, ReadFile& file) {
  fs::path target;
  if (auto error = resolve_existing(path, target)) return error;
  platform::FileContent content;
  if (auto error =
          platform::read_regular_file(target, std::numeric_limits<std::size_t>::max(), content)) {
    return error;
  }
  file.bytes = std::move(content.bytes);
  file.modified = content.modified;
  return {};
}

std::string file_name_text(const fs::path& path, std::string_view fallback) {
  fs::path name = path.filename();
  return name.empty() ? std::string(fallback) : path_text(name);
}

}  // namespace vesparo
