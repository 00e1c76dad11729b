#include "platform/os_error.hpp"

#include "platform/file_manager.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace vesparo::platform {
namespace {

TEST(OsError, TheSystemsTextAndTheWindowsNumber) {
  // Wine's wording differs from Windows' own; the shape is the same.
  const std::string not_found = os_error_text({ERROR_FILE_NOT_FOUND, std::system_category()});
  EXPECT_TRUE(not_found.ends_with(". (os error 2)")) << not_found;
  EXPECT_GT(not_found.size(), std::string(". (os error 2)").size());
  EXPECT_EQ(not_found.find_first_of("\r\n"), std::string::npos) << not_found;
  // Codes this program makes itself read as the Windows error that says the same.
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::file_exists)),
            os_error_text({ERROR_FILE_EXISTS, std::system_category()}));
  const std::string unknown = os_error_text({0x7ABCDEF, std::system_category()});
  EXPECT_TRUE(unknown.ends_with(" (os error 128699887)")) << unknown;
}

TEST(OsError, TheFileManagerNamesItselfInItsFailure) {
  // A quote can be in no Windows name; it would end the folder's argument early.
  auto revealed = reveal_in_file_manager(L"C:\\Users\\a\"b");
  ASSERT_FALSE(revealed);
  EXPECT_EQ(revealed.error(),
            "explorer failed: " +
                os_error_text(std::error_code(ERROR_INVALID_NAME, std::system_category())));
}

}  // namespace
}  // namespace vesparo::platform
