#include "lib/library/data_folder.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "platform/os_error.hpp"

#include <fmt/format.h>

namespace vesparo {

std::error_code make_data_folder(const std::filesystem::path& data_dir,
                                 CloseFolderToOthers close_to_others) {
  if (std::error_code error = platform::make_private_folder(data_dir)) return error;
  bool open_to_others = false;
  const std::error_code error = close_to_others(data_dir, open_to_others);
  if (!open_to_others) return error;
  // A file system that keeps permissions of its own (FAT, some network shares) or is
  // mounted read-only refuses the change; the folder serves all the same, and is locked.
  if (error) {
    log_line(
        fmt::format("the data folder {} is open to other users and could not be closed to "
                    "them: {}",
                    path_text(data_dir), platform::os_error_text(error)));
  } else {
    log_line(fmt::format("the data folder {} was open to other users; it is now closed to them",
                         path_text(data_dir)));
  }
  return {};
}

}  // namespace vesparo
