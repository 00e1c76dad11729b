#include "platform/folders.hpp"

#include "platform/windows/win32_text.hpp"

// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
// clang-format on

#include <optional>

namespace vesparo::platform {

namespace {

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id, DWORD flags) {
  wchar_t* found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, flags, nullptr, &found);
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(result) && found != nullptr && *found != L'\0') folder = found;
  CoTaskMemFree(found);
  return folder;
}

}  // namespace

std::error_code make_private_folder(const std::filesystem::path& folder) {
  // The folders inherit the access of the user's profile, which is the user's own.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error;
}

std::error_code close_folder_to_others(const std::filesystem::path& /*folder*/,
                                       bool& open_to_others) {
  open_to_others = false;
  return {};
}

Result<std::filesystem::path> application_data_dir() {
  auto roaming = known_folder(FOLDERID_RoamingAppData, 0);
  if (!roaming) return fail("unknown path");
  return *roaming / to_wide(APPLICATION_IDENTIFIER);
}

std::optional<std::filesystem::path> downloads_dir() {
  // Windows sets no HOME. The folder may not exist yet on a fresh account; the caller
  // decides what that means.
  return known_folder(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY);
}

}  // namespace vesparo::platform
