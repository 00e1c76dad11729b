/*
 * Checks how win32_path turns drive, UNC, already-prefixed and relative paths into the absolute
 * "\\?\" form, and which component names it and check_windows_names refuse with
 * ERROR_INVALID_NAME.
 */
#include "platform/windows/win32_paths.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace vesparo::platform {
namespace {

TEST(Win32Paths, AbsoluteNormalisedAndPrefixed) {
  std::wstring out;
  // ".." is resolved and forward slashes become backslashes: "C:/Users/x/../Zoë" gives
  // "C:\Users\Zoë".
  ASSERT_FALSE(win32_path(L"C:/Users/x/../Zo\u00EB/file.vps", out));
  EXPECT_EQ(out, L"\\\\?\\C:\\Users\\Zo\u00EB\\file.vps");
  ASSERT_FALSE(win32_path(L"\\\\server\\share\\file.vps", out));
  EXPECT_EQ(out, L"\\\\?\\UNC\\server\\share\\file.vps");
  // Paths beginning "\\.\" name devices and are refused before any resolution.
  EXPECT_EQ(win32_path(L"\\\\.\\E:", out),
            std::error_code(ERROR_INVALID_NAME, std::system_category()));
  ASSERT_FALSE(win32_path(L"\\\\?\\C:\\as\\given", out));
  EXPECT_EQ(out, L"\\\\?\\C:\\as\\given");

  wchar_t current[MAX_PATH] = {};
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
  ASSERT_FALSE(win32_path(L"relative\\file.vps", out));
  // A relative path is resolved against the process's current folder, so the expected value is
  // built from GetCurrentDirectoryW.
  EXPECT_EQ(out, L"\\\\?\\" + (std::filesystem::path(current) / L"relative\\file.vps").native());
}

TEST(Win32Paths, DotDotStaysInsideItsShareAndPrefixedInputIsResolvedAlike) {
  // ".." never climbs above "\\server\share", prefixed drive and UNC input is resolved like plain
  // input, and a volume root is returned as given.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"\\\\server\\share\\..\\other\\f.vps", L"\\\\?\\UNC\\server\\share\\other\\f.vps"},
      {L"//server/share/a/../../b.vps", L"\\\\?\\UNC\\server\\share\\b.vps"},
      {L"\\\\?\\UNC\\server\\share\\..\\f.vps", L"\\\\?\\UNC\\server\\share\\f.vps"},
      {L"\\\\?\\C:/x/../y/f.vps", L"\\\\?\\C:\\y\\f.vps"},
      {L"//?/C:/x/f.vps", L"\\\\?\\C:\\x\\f.vps"},
      {L"\\\\?\\Volume{0b1c}\\x\\f.vps", L"\\\\?\\Volume{0b1c}\\x\\f.vps"},
  };
  for (const auto& [given, resolved] : cases) {
    std::wstring out;
    EXPECT_FALSE(win32_path(given, out)) << std::filesystem::path(given).string();
    EXPECT_EQ(out, resolved) << std::filesystem::path(given).string();
  }
  // Prefixed paths still face the name checks; in a volume path, which is not resolved, ".." and
  // "/" are refused, and "//./" is the device prefix with forward slashes.
  for (const wchar_t* refused :
       {L"\\\\?\\C:\\x\\CON", L"\\\\?\\UNC\\server\\share\\nul.wav", L"\\\\?\\Volume{0b1c}\\..\\x",
        L"\\\\?\\Volume{0b1c}\\a/b", L"//./C:/x"}) {
    std::wstring out;
    EXPECT_EQ(win32_path(refused, out), std::error_code(ERROR_INVALID_NAME, std::system_category()))
        << std::filesystem::path(refused).string();
  }
}

TEST(Win32Paths, NamesWindowsRefusesInAnyComponent) {
  // "com¹" counts through its superscript digit, "nul .wav" through spaces dropped before the
  // extension, and "x." through its trailing dot.
  for (const wchar_t* refused :
       {L"C:\\con\\x", L"C:\\x\\Aux.txt", L"C:\\x\\com\u00B9", L"C:\\x\\CONOUT$",
        L"C:\\x\\nul .wav", L"C:\\x\\a*b", L"C:\\x\\a\"b", L"C:\\x\\tab\there", L"C:\\x.\\y"}) {
    std::wstring out;
    EXPECT_EQ(win32_path(refused, out), std::error_code(ERROR_INVALID_NAME, std::system_category()))
        << std::filesystem::path(refused).string();
  }
  // "console" and "COM10" are no devices, their stems not matching exactly; ".", ".." and a
  // leading dot are allowed.
  for (const wchar_t* allowed : {L"C:\\console\\x", L"C:\\x\\COM10", L"C:\\x\\nul-ish.wav",
                                 L"C:\\x\\..\\y", L".\\x", L"C:\\x\\.hidden"}) {
    EXPECT_FALSE(check_windows_names(allowed)) << std::filesystem::path(allowed).string();
  }
}

}  // namespace
}  // namespace vesparo::platform
