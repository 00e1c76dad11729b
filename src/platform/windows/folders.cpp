#include "platform/folders.hpp"

#include "platform/windows/win32_text.hpp"

// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
// clang-format on

#include <cstdlib>

namespace vesparo::platform {

Result<std::filesystem::path> application_data_dir() {
  wchar_t* roaming = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming);
  std::filesystem::path base;
  if (SUCCEEDED(found) && roaming != nullptr) base = roaming;
  CoTaskMemFree(roaming);
  if (base.empty()) return fail("unknown path");
  return base / to_wide(APPLICATION_IDENTIFIER);
}

std::optional<std::string> home_dir_from_environment() {
  // The environment as Windows keeps it, in UTF-16; an empty HOME would turn
  // "HOME/Downloads" into a folder relative to wherever the program was started.
  const wchar_t* value = _wgetenv(L"HOME");
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return to_utf8(value);
}

}  // namespace vesparo::platform
