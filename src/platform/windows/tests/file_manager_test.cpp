#include "platform/file_manager.hpp"
#include "platform/windows/explorer_start.hpp"

#include "test_folder.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace vesparo::platform {
namespace {

std::filesystem::path windows_folder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH + 1);
  return std::filesystem::path(std::wstring(folder, length));
}

std::filesystem::path this_program() {
  std::vector<wchar_t> name(32768);
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  return std::filesystem::path(std::wstring(name.data(), length));
}

std::wstring image_of(HANDLE process) {
  std::vector<wchar_t> name(32768);
  DWORD length = static_cast<DWORD>(name.size());
  if (!QueryFullProcessImageNameW(process, 0, name.data(), &length)) return L"<unknown>";
  return std::wstring(name.data(), length);
}

// An explorer.exe in the current folder and one beside this program, as someone could
// put there; the current folder is the test's own while it runs.
class PlantedExplorer : public testing::TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    const auto planted = this_program().parent_path() / L"planted_explorer.exe";
    beside_program_ = this_program().parent_path() / L"explorer.exe";
    ASSERT_TRUE(CopyFileW(planted.c_str(), (folder_ / L"explorer.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(planted.c_str(), beside_program_.c_str(), FALSE));
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous_), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(previous_);
    DeleteFileW(beside_program_.c_str());
    TestFolder::TearDown();
  }

  std::filesystem::path beside_program_;
  wchar_t previous_[MAX_PATH] = {};
};

TEST_F(PlantedExplorer, TheSystemsOwnFileManagerRunsNeverAPlantedOne) {
  HANDLE process = nullptr;
  ASSERT_FALSE(start_explorer(folder_, process));
  const std::wstring image = image_of(process);
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  // The system's own lives in the Windows folder (Wine starts it from system32 through a
  // stub there); a planted copy would run from the test's folder or the program's.
  const std::wstring system_folder = windows_folder().wstring() + L"\\";
  ASSERT_GT(image.size(), system_folder.size()) << std::filesystem::path(image).string();
  EXPECT_EQ(CompareStringOrdinal(image.c_str(), static_cast<int>(system_folder.size()),
                                 system_folder.c_str(), -1, TRUE),
            CSTR_EQUAL)
      << std::filesystem::path(image).string();
  EXPECT_EQ(CompareStringOrdinal(std::filesystem::path(image).filename().c_str(), -1,
                                 L"explorer.exe", -1, TRUE),
            CSTR_EQUAL);
}

TEST(FileManager, AQuoteInTheFolderIsRefusedWithTheSystemsText) {
  auto revealed = reveal_in_file_manager(L"C:\\a\"b");
  ASSERT_FALSE(revealed);
  EXPECT_TRUE(revealed.error().starts_with("explorer failed: ")) << revealed.error();
  EXPECT_NE(revealed.error().find("(os error 123)"), std::string::npos) << revealed.error();
}

}  // namespace
}  // namespace vesparo::platform
