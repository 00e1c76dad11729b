/*
 * Finds and removes what interrupted writes left, in two steps: collect lists the matching entries
 * of one folder whose last write is at or before a cutoff, and the public functions first gather
 * every path, then remove them, so nothing is deleted while a listing is still open. Entries are
 * typed by symlink_status, so a link counts as neither file nor folder and is skipped. An error in
 * listing, typing or dating an entry leaves it in place.
 */
#include "lib/library/leftover_files.hpp"

#include <string>
#include <system_error>
#include <vector>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

// The name must be strictly longer than prefix and suffix together, so a bare ".vesparo-.tmp" or
// ".backup-" is never taken.
bool has_form(const std::string& name, std::string_view prefix, std::string_view suffix) {
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

bool old_enough(const fs::path& path, fs::file_time_type cutoff) {
  std::error_code error;
  const auto modified = fs::last_write_time(path, error);
  return !error && modified <= cutoff;
}

// The leftovers directly in `folder`; sub-folders (not links) go to `folders` when given.
void collect(const fs::path& folder, fs::file_time_type cutoff, bool backups_here,
             std::vector<fs::path>& leftovers, std::vector<fs::path>* folders) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& path = listing->path();
    const std::string name = path.filename().string();
    const auto type = listing->symlink_status(error).type();
    if (error) {
      error.clear();
      continue;
    }
    if (type == fs::file_type::regular && has_form(name, ".vesparo-", ".tmp")) {
      if (old_enough(path, cutoff)) leftovers.push_back(path);
    } else if (type == fs::file_type::directory) {
      if (backups_here && has_form(name, ".backup-", "")) {
        if (old_enough(path, cutoff)) leftovers.push_back(path);
      } else if (folders != nullptr) {
        folders->push_back(path);
      }
    }
  }
}

}  // namespace

void remove_leftover_files(const fs::path& library, std::chrono::seconds min_age) {
  // With a min_age of zero the cutoff is now, so every matching entry already written qualifies.
  const auto cutoff = fs::file_time_type::clock::now() - min_age;
  std::vector<fs::path> leftovers;
  std::vector<fs::path> folders;
  collect(library, cutoff, true, leftovers, &folders);
  // Only one level below the library is searched: the sub-folders found here are collected with no
  // list of their own.
  for (const auto& folder : folders) collect(folder, cutoff, false, leftovers, nullptr);
  std::error_code ignored;
  for (const auto& path : leftovers) fs::remove_all(path, ignored);
}

void remove_leftover_temporaries(std::span<const fs::path> folders, std::chrono::seconds min_age) {
  const auto cutoff = fs::file_time_type::clock::now() - min_age;
  std::vector<fs::path> leftovers;
  for (const auto& folder : folders) collect(folder, cutoff, false, leftovers, nullptr);
  std::error_code ignored;
  for (const auto& path : leftovers) fs::remove(path, ignored);
}

}  // namespace vesparo
