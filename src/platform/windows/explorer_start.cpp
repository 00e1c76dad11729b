#include "platform/windows/explorer_start.hpp"

#include <string>
#include <vector>

namespace vesparo::platform {

namespace {

// One argument: quoted, with the backslashes before the closing quote doubled so they
// stay backslashes.
std::wstring as_argument(const std::wstring& argument) {
  std::wstring text = L"\"" + argument;
  std::size_t trailing = 0;
  while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == L'\\')
    ++trailing;
  text.append(trailing, L'\\');
  return text + L"\"";
}

std::error_code last_error() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace

std::error_code start_explorer(const std::filesystem::path& folder, HANDLE& process) {
  std::filesystem::path shown = folder;
  shown.make_preferred();
  // A quote cannot be part of a Windows name, and inside the command line it would end
  // the argument early.
  if (shown.native().find(L'"') != std::wstring::npos)
    return {ERROR_INVALID_NAME, std::system_category()};
  // Without an application name Windows would look for the program in this program's
  // folder and the current folder first, where anyone may have put an explorer.exe.
  std::vector<wchar_t> windows(MAX_PATH + 1);
  UINT length = GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  if (length >= windows.size()) {
    windows.resize(length + 1);
    length = GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  }
  if (length == 0 || length >= windows.size()) return last_error();
  std::wstring program(windows.data(), length);
  if (!program.ends_with(L'\\')) program += L'\\';
  program += L"explorer.exe";

  std::wstring command_line = as_argument(program) + L" " + as_argument(shown.native());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started))
    return last_error();
  CloseHandle(started.hThread);
  process = started.hProcess;
  return {};
}

}  // namespace vesparo::platform
