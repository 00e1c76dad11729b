#include "platform/file_manager.hpp"

#include "platform/os_error.hpp"
#include "platform/windows/explorer_start.hpp"

namespace vesparo::platform {

const char* file_manager_program() {
  return "explorer";
}

Result<void> reveal_in_file_manager(const std::filesystem::path& folder) {
  HANDLE process = nullptr;
  if (auto error = start_explorer(folder, process))
    return fail("{} failed: {}", file_manager_program(), os_error_text(error));
  // Nobody waits for the file manager or reads how it ended.
  CloseHandle(process);
  return {};
}

}  // namespace vesparo::platform
