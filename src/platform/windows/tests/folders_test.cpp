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

// Windows sets no HOME; the Downloads folder is the known folder, whatever HOME says.
TEST(Folders, DownloadsIsTheKnownFolderNotHome) {
  ASSERT_EQ(_wputenv_s(L"HOME", L"C:\\elsewhere"), 0);
  const auto standard = downloads_dir();
  ASSERT_TRUE(standard);
  EXPECT_TRUE(standard->is_absolute());
  EXPECT_EQ(standard->filename(), L"Downloads");
  EXPECT_NE(standard->parent_path(), std::filesystem::path(L"C:\\elsewhere"));
  ASSERT_EQ(_wputenv_s(L"HOME", L""), 0);
  EXPECT_EQ(downloads_dir(), standard);
  // A moved Downloads folder is followed by the same call; only real Windows can move
  // it (Wine 8 lacks SHSetKnownFolderPath).
}

}  // namespace
}  // namespace vesparo::platform
