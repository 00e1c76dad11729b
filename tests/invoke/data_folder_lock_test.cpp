// A second host on a data folder that a running one holds, however the lock's file was
// touched meanwhile: the second is refused with its text, and nothing of the first's work
// in progress is removed.

#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vesparo::testing::ChildOptions;
using vesparo::testing::ChildProcess;
using vesparo::testing::Stream;

struct Touch {
  const char* name;
  void (*apply)(const fs::path& lock_file);
};

void PrintTo(const Touch& touch, std::ostream* out) {
  *out << touch.name;
}

const Touch TOUCHES[] = {
    {"Deleted", [](const fs::path& lock_file) { fs::remove(lock_file); }},
    {"ReplacedByANewEmptyFile",
     [](const fs::path& lock_file) {
       const fs::path fresh = lock_file.parent_path() / "fresh.lock";
       std::ofstream{fresh};
       fs::rename(fresh, lock_file);
     }},
    {"RenamedAway",
     [](const fs::path& lock_file) {
       fs::rename(lock_file, lock_file.parent_path() / "moved-away.lock");
     }},
};

class SecondHostOnAHeldDataFolder : public ::testing::TestWithParam<Touch> {
 protected:
  void SetUp() override {
    dir_ = vesparo::testing::make_temporary_folder("vesparo-lock");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_P(SecondHostOnAHeldDataFolder, IsRefusedAndLeavesTheFirstOnesTemporaries) {
  const fs::path data = dir_ / "data";
  ChildProcess first({VESPARO_INVOKE_PATH, "--app-data", data.string()},
                     ChildOptions{.input = Stream::piped()});
  // Once it answers, it holds the folder and has cleared what earlier runs left.
  ASSERT_TRUE(first.write_input("{\"cmd\":\"library_list\",\"args\":{}}\n"));
  const std::optional<std::string> answer = first.read_line();
  ASSERT_EQ(answer, R"({"ok":[]})");

  // A save of the first host's, in progress.
  const fs::path in_progress = data / "library" / ".vesparo-0123456789abcdef.tmp";
  std::ofstream(in_progress) << "half a preset";
  GetParam().apply(data / "vesparo-librarian.lock");

  ChildProcess second({VESPARO_INVOKE_PATH, "--app-data", data.string()},
                      ChildOptions{.errors_to_output = true});
  EXPECT_EQ(second.read_all(),
            "vesparo-invoke: another VESPARO Librarian is already running with the data folder " +
                data.string() + "\n");
  EXPECT_EQ(second.wait(), 1);
  EXPECT_TRUE(fs::exists(in_progress));

  first.close_input();
  EXPECT_EQ(first.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(LockFile, SecondHostOnAHeldDataFolder, ::testing::ValuesIn(TOUCHES),
                         [](const auto& touch) { return std::string(touch.param.name); });

}  // namespace
