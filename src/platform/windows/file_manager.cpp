#include "platform/file_manager.hpp"

#include "platform/os_error.hpp"

#include <windows.h>

#include <string>
#include <system_error>

namespace vesparo::platform {

namespace {

// The folder as one argument: quoted, with the backslashes before the closing quote
// doubled so they stay backslashes.
std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"" + argument;
  std::size_t trailing = 0;
  while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == L'\\')
    ++trailing;
  text.append(trailing, L'\\');
  return text + L"\"";
}

}  // namespace

const char* file_manager_program() {
  return "explorer";
}

Result<void> reveal_in_file_manager(const std::filesystem::path& folder) {
  std::filesystem::path shown = folder;
  shown.make_preferred();
  // A quote cannot be part of a Windows name, and inside the command line it would end
  // the argument early.
  if (shown.native().find(L'"') != std::wstring::npos) {
    return fail("{} failed: {}", file_manager_program(),
                os_error_text({ERROR_INVALID_NAME, std::system_category()}));
  }
  std::wstring command_line = L"explorer " + quoted(shown.native());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
    return fail("{} failed: {}", file_manager_program(), os_error_text(error));
  }
  // Nobody waits for the file manager or reads how it ended.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace vesparo::platform
