#include "lib/library/data_folder_lock.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "lib/library/data_folder.hpp"
#include "lib/library/leftover_files.hpp"
#include "platform/os_error.hpp"

#include <sodium.h>

#include <atomic>
#include <set>
#include <string>
#include <system_error>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> data_folder_held{false};

bool is_busy(const std::error_code& error) {
  return error == std::errc::device_or_resource_busy;
}

Result<platform::ProcessLock> refusal(const fs::path& data_dir) {
  return fail("another VESPARO Librarian is already running with the data folder {}",
              path_text(data_dir));
}

// The key of a path: its digest in hexadecimal, a fixed-length name of letters and digits.
std::string key_of(const fs::path& path) {
  const auto& native = path.native();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(native.data()),
                     native.size() * sizeof(native[0]));
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// The names under which a start may reach the data folder `data_dir`: its own name,
// with every link in the folders above it resolved (so that a parent reached through a
// link is the same name), and where the folder leads when it is a link itself. A start
// through a link and one through the folder's name meet at the second; a folder swapped
// for another, renamed away or replaced by a link keeps the first.
std::set<std::string> name_keys(const fs::path& data_dir) {
  std::error_code error;
  fs::path folder = fs::absolute(data_dir, error).lexically_normal();
  if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) {
    folder = folder.parent_path();
  }
  fs::path named = folder;
  if (folder.has_filename()) {
    const fs::path above = fs::weakly_canonical(folder.parent_path(), error);
    if (!error) named = above / folder.filename();
  }
  std::set<std::string> keys = {key_of(named)};
  const fs::path leads_to = fs::weakly_canonical(folder, error);
  if (!error) keys.insert(key_of(leads_to));
  return keys;
}

void log_unlocked(const fs::path& data_dir, const std::error_code& error) {
  log_line(fmt::format("cannot lock the data folder {}: {}", path_text(data_dir),
                       platform::os_error_text(error)));
}

}  // namespace

Result<platform::ProcessLock> lock_data_folder(const fs::path& data_dir,
                                               CloseFolderToOthers close_to_others) {
  if (sodium_init() < 0) return fail("libsodium could not be initialised");
  platform::ProcessLock lock;
  bool whole = true;
  // The folder's name is held before anything is made under it: a start refused on a
  // name whose folder was renamed away leaves no empty folder in its place.
  for (const std::string& key : name_keys(data_dir)) {
    const std::error_code error = lock.try_lock_key(key);
    if (is_busy(error)) return refusal(data_dir);
    if (error) {
      log_unlocked(data_dir, error);
      whole = false;
      break;
    }
  }
  // Only a folder that cannot be made or opened goes without its own lock.
  std::error_code error = make_data_folder(data_dir, close_to_others);
  if (!error) error = lock.try_lock(data_dir, DATA_FOLDER_LOCK_NAME);
  if (is_busy(error)) return refusal(data_dir);
  if (error) {
    log_unlocked(data_dir, error);
    whole = false;
  }
  // Only with every lock held is nothing else writing the folder, whatever was done to it.
  if (whole) data_folder_held = true;
  return lock;
}

bool holds_data_folder() {
  return data_folder_held;
}

std::chrono::seconds leftover_min_age() {
  return holds_data_folder() ? std::chrono::seconds(0) : LEFTOVER_MIN_AGE;
}

}  // namespace vesparo
