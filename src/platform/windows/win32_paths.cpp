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
  std::wstring text = path.native();
  if (text.empty()) return {ERROR_PATH_NOT_FOUND, std::system_category()};
  // Device paths ("\\.\") name no files.
  if (text.size() >= 4 && is_separator(text[0]) && is_separator(text[1]) && text[2] == L'.' &&
      is_separator(text[3]))
    return invalid_name();
  // Input that comes prefixed already is taken through the same checks and resolution
  // as any other: "\\?\C:\x\CON" names no device here either, and neither ".." nor a
  // forward slash there is taken literally.
  if (text.size() >= 4 && is_separator(text[0]) && is_separator(text[1]) && text[2] == L'?' &&
      is_separator(text[3])) {
    std::wstring rest = text.substr(4);
    const bool unc = rest.size() >= 4 && upper_ascii(rest[0]) == L'U' &&
                     upper_ascii(rest[1]) == L'N' && upper_ascii(rest[2]) == L'C' &&
                     is_separator(rest[3]);
    const bool drive =
        rest.size() >= 2 && rest[1] == L':' && (rest.size() == 2 || is_separator(rest[2]));
    // Volume names and other roots are used as given, once every name in them passes.
    if (!unc && !drive) {
      std::size_t start = rest.find(L'\\');
      while (start != std::wstring::npos) {
        const std::size_t end = rest.find(L'\\', start + 1);
        const std::wstring name =
            rest.substr(start + 1, end == std::wstring::npos ? end : end - start - 1);
        if (name == L"." || name == L".." || (!name.empty() && is_refused_name(name)))
          return invalid_name();
        start = end;
      }
      out = text;
      return {};
    }
    text = unc ? L"\\\\" + rest.substr(4) : rest;
  }
  if (auto error = check_windows_names(text)) return error;
  // The system's own resolution keeps ".." inside a share ("\\server\share\.." is the
  // share) and knows the current folder of each drive.
  DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  std::wstring full;
  while (size != 0) {
    full.assign(size, L'\0');
    const DWORD written = GetFullPathNameW(text.c_str(), size, full.data(), nullptr);
    if (written < size) {
      full.resize(written);
      break;
    }
    size = written;
  }
  if (size == 0 || full.empty()) return {static_cast<int>(GetLastError()), std::system_category()};
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\')
    out = L"\\\\?\\UNC\\" + full.substr(2);
  else
    out = L"\\\\?\\" + full;
  return {};
}

}  // namespace vesparo::platform
