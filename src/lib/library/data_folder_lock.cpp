#include "lib/library/data_folder_lock.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "lib/library/leftover_files.hpp"
#include "platform/os_error.hpp"

#include <atomic>
#include <system_error>

namespace vesparo {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> data_folder_held{false};

}  // namespace

Result<platform::ProcessLock> lock_data_folder(const fs::path& data_dir) {
  std::error_code error;
  fs::create_directories(data_dir, error);
  platform::ProcessLock lock;
  if (!error) error = lock.try_lock(data_dir, DATA_FOLDER_LOCK_NAME);
  if (error == std::errc::device_or_resource_busy) {
    return fail("another VESPARO Librarian is already running with the data folder {}",
                path_text(data_dir));
  }
  if (error) {
    log_line(fmt::format("cannot lock the data folder {}: {}", path_text(data_dir),
                         platform::os_error_text(error)));
    return platform::ProcessLock();
  }
  data_folder_held = true;
  return lock;
}

bool holds_data_folder() {
  return data_folder_held;
}

std::chrono::seconds leftover_min_age() {
  return holds_data_folder() ? std::chrono::seconds(0) : LEFTOVER_MIN_AGE;
}

}  // namespace vesparo
