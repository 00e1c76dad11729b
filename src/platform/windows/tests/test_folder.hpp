#pragma once
// A fresh folder with a non-ASCII name under the system's temporary folder, removed
// afterwards, and small file helpers the Windows tests share.

#include "platform/safe_files.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vesparo::platform::testing {

inline std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

class TestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    ASSERT_FALSE(create_temporary_folder(temp, "vesparo-Zo\xC3\xAB-", folder_));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The names in the folder, so a test can tell that nothing else was written.
  std::set<std::wstring> names() const {
    std::set<std::wstring> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      found.insert(entry.path().filename().native());
    return found;
  }

  std::filesystem::path folder_;
};

// The whole content of a file, read with the system's own calls so that a long path
// works too.
inline std::string content_of(const std::filesystem::path& path) {
  FileContent content;
  if (read_regular_file(path, 1 << 20, content)) return "<unreadable>";
  return {content.bytes.begin(), content.bytes.end()};
}

}  // namespace vesparo::platform::testing
