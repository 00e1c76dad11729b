#include "platform/folders.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesparo::platform {
namespace {

TEST(Folders, ApplicationDataLiesInTheRoamingFolder) {
  auto folder = application_data_dir();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), std::filesystem::path(APPLICATION_IDENTIFIER));
  EXPECT_EQ(folder->parent_path().filename(), L"Roaming");
  EXPECT_TRUE(std::filesystem::is_directory(folder->parent_path()));
}

TEST(Folders, HomeIsTheEnvironmentsInUtf8) {
  ASSERT_EQ(_wputenv_s(L"HOME", L"C:\\Users\\Zo\u00EB \u2713"), 0);
  EXPECT_EQ(home_dir_from_environment(), "C:\\Users\\Zo\xC3\xAB \xE2\x9C\x93");
  ASSERT_EQ(_wputenv_s(L"HOME", L""), 0);
  EXPECT_EQ(home_dir_from_environment(), std::nullopt);
}

}  // namespace
}  // namespace vesparo::platform
