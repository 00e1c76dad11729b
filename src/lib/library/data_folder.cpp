#include "lib/library/data_folder.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "platform/folders.hpp"

#include <fmt/format.h>

namespace vesparo {

std::error_code make_data_folder(const std::filesystem::path& data_dir) {
  std::error_code error = platform::make_private_folder(data_dir);
  bool closed_to_others = false;
  if (!error) error = platform::close_folder_to_others(data_dir, closed_to_others);
  if (closed_to_others) {
    log_line(fmt::format("the data folder {} was open to other users; it is now closed to them",
                         path_text(data_dir)));
  }
  return error;
}

}  // namespace vesparo
