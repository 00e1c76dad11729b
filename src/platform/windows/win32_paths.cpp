#include "platform/windows/win32_paths.hpp"

#include <windows.h>

#include <array>
#include <string_view>

namespace vesparo::platform {

namespace {

std::error_code invalid_name() {
  return {ERROR_INVALID_NAME, std::system_category()};
}

wchar_t upper_ascii(wchar_t unit) {
  return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A') : unit;
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (the superscript digits count too) name devices
// whatever extension follows them, and so does "CONIN$"/"CONOUT$".
bool is_device_name(std::wstring_view name) {
  std::wstring_view stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  std::wstring upper;
  for (wchar_t unit : stem) upper += upper_ascii(unit);
  static constexpr std::array<std::wstring_view, 6> plain = {L"CON", L"PRN",    L"AUX",
                                                             L"NUL", L"CONIN$", L"CONOUT$"};
  for (std::wstring_view device : plain)
    if (upper == device) return true;
  if (upper.size() != 4) return false;
  const std::wstring_view prefix(upper.data(), 3);
  if (prefix != L"COM" && prefix != L"LPT") return false;
  const wchar_t digit = upper[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
         digit == L'\u00B3';
}

bool is_separator(wchar_t unit) {
  return unit == L'\\' || unit == L'/';
}

bool is_refused_name(std::wstring_view name) {
  if (name == L"." || name == L"..") return false;
  for (wchar_t unit : name) {
    if (unit < 0x20) return true;
    if (std::wstring_view(L"<>:\"|?*/\\").find(unit) != std::wstring_view::npos) return true;
  }
  return name.back() == L'.' || name.back() == L' ' || is_device_name(name);
}

}  // namespace

std::error_code check_windows_names(const std::filesystem::path& path) {
  for (const std::filesystem::path& part : path.relative_path()) {
    const std::wstring& name = part.native();
    if (!name.empty() && is_refused_name(name)) return invalid_name();
  }
  return {};
}

std::error_code win32_path(const std::filesystem::path& path, std::wstring& out) {
  const std::wstring& text = path.native();
  // Already in the form the file functions take unchanged.
  if (text.starts_with(L"\\\\?\\")) {
    out = text;
    return {};
  }
  if (path.empty()) return {ERROR_PATH_NOT_FOUND, std::system_category()};
  // Device paths ("\\.\") name no files.
  if (text.starts_with(L"\\\\.\\") || text.starts_with(L"//./")) return invalid_name();
  if (auto error = check_windows_names(path)) return error;
  if (text.size() > 2 && is_separator(text[0]) && is_separator(text[1])) {
    // \\server\share\...: the standard library here takes no server for a root.
    std::filesystem::path share = std::filesystem::path(text.substr(2)).lexically_normal();
    out = L"\\\\?\\UNC\\" + share.make_preferred().native();
    return {};
  }
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return error;
  full = full.lexically_normal();
  full.make_preferred();
  out = L"\\\\?\\" + full.native();
  return {};
}

}  // namespace vesparo::platform
