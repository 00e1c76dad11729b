// Writes that fail or are cut off half-way never leave a user's preset or backup half
// written.

#include "lib/library/preset_library.hpp"
#include "library_fixture.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesparo::testing {
namespace {

// Files larger than `bytes` cannot be written while this lives (EFBIG instead of a
// signal), for this process and its threads alike.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_handler_;
};

TEST_F(LibraryTest, AFailedOverwriteKeepsTheOldPresetWhole) {
  save("LEAD", 1);
  Answer answer;
  {
    FileSizeLimit limit(100);
    answer = call("library_overwrite", {{"fileName", "LEAD.vps"}, {"vps", byte_array(image(2))}});
  }
  EXPECT_EQ(answer.error(), "write failed: File too large (os error 27)");
  EXPECT_EQ(read_bytes(library() / "LEAD.vps"), image(1));
  EXPECT_EQ(tree(library()), std::set<std::string>{"LEAD.vps"});
}

TEST_F(LibraryTest, AFailedSaveOrRenameLeavesNoPartialFile) {
  save("LEAD", 1);
  Answer saved, renamed;
  {
    FileSizeLimit limit(100);
    saved = call("library_save", {{"vps", byte_array(image(2))}, {"name", "NEW"}});
    renamed = call("library_rename",
                   {{"fileName", "LEAD.vps"}, {"vps", byte_array(image(2))}, {"name", "NEW"}});
  }
  EXPECT_EQ(saved.error(), "write failed: File too large (os error 27)");
  EXPECT_EQ(renamed.error(), "write failed: File too large (os error 27)");
  EXPECT_EQ(read_bytes(library() / "LEAD.vps"), image(1));
  EXPECT_EQ(tree(library()), std::set<std::string>{"LEAD.vps"});
}

TEST_F(LibraryTest, AFailedBackupLeavesNoFolder) {
  auto backup = [&](const std::string& manifest) {
    Json files = Json::array();
    for (int slot = 0; slot < 4; ++slot) {
      files.push_back({{"file_name", "slot " + std::to_string(slot) + ".vps"},
                       {"vps", byte_array(image(static_cast<std::uint8_t>(slot)))}});
    }
    return call("backup_save_all", {{"stamp", "s1"}, {"files", files}, {"manifest", manifest}});
  };
  Answer manifest_failed, file_failed;
  {
    FileSizeLimit limit(300);  // room for the presets, not for the manifest
    manifest_failed = backup(std::string(400, ' '));
  }
  {
    FileSizeLimit limit(100);
    file_failed = backup("{}");
  }
  EXPECT_EQ(manifest_failed.error(), "write manifest failed: File too large (os error 27)");
  EXPECT_EQ(file_failed.error(), "write slot 0.vps failed: File too large (os error 27)");
  EXPECT_EQ(tree(library()), std::set<std::string>{"backups"});
}

// A process killed at any moment of an overwrite leaves the old image or the new one,
// whole. The kill lands wherever the child happens to be; every outcome must pass.
TEST_F(LibraryTest, KillingAnOverwriteMidWayKeepsAWholePreset) {
  save("LEAD", 0xAA);
  for (int round = 0; round < 20; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      for (int i = 0;; ++i) {
        Bytes next = image(i % 2 == 0 ? 0x55 : 0xAA);
        if (!library_overwrite(app_, "LEAD.vps", next)) _exit(1);
        char tick = 1;
        if (write(progress[1], &tick, 1) != 1) _exit(1);
      }
    }
    close(progress[1]);
    // Let the child finish a varying number of overwrites, then kill it mid-way.
    for (int done = 0; done < 1 + round % 4; ++done) {
      char tick = 0;
      ASSERT_EQ(read(progress[0], &tick, 1), 1);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;

    Bytes now = read_bytes(library() / "LEAD.vps");
    EXPECT_TRUE(now == image(0x55) || now == image(0xAA))
        << "round " << round << ": " << now.size() << " bytes";
    Answer listed = call("library_list");
    ASSERT_EQ(listed.value.size(), 1u) << listed.value.dump();
  }
}

}  // namespace
}  // namespace vesparo::testing
