// What killed writes left behind goes at the next start; what a running instance may be
// writing, and everything of the user's, stays.

#include "lib/library/leftover_files.hpp"
#include "lib/library/downloads.hpp"
#include "library_fixture.hpp"

#include <chrono>

namespace vesparo::testing {
namespace {

using namespace std::chrono_literals;

void make_file(const fs::path& path, std::chrono::seconds age) {
  fs::create_directories(path.parent_path());
  write_bytes(path, Bytes{1, 2, 3});
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

void make_folder(const fs::path& path, std::chrono::seconds age) {
  make_file(path / "A.vps", age);
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST_F(LibraryTest, OldLeftoversOfKilledWritesAreRemovedAndNothingElse) {
  const fs::path root = library();
  const auto old_age = std::chrono::duration_cast<std::chrono::seconds>(LEFTOVER_MIN_AGE) + 60s;
  make_file(root / ".vesparo-0123456789abcdef.tmp", old_age);
  make_file(root / "samples/.vesparo-00000000000000aa.tmp", old_age);
  make_file(root / "backups/.vesparo-00000000000000bb.tmp", old_age);
  make_folder(root / ".backup-00000000000000cc", old_age);

  // A write of a running instance may be under way in these.
  make_file(root / ".vesparo-1111111111111111.tmp", 5s);
  make_folder(root / ".backup-2222222222222222", 5s);

  // The user's own files, however old or hidden.
  make_file(root / "LEAD.vps", old_age);
  make_file(root / ".vesparo-notes", old_age);
  make_file(root / "tables/draft.tmp", old_age);
  make_folder(root / "backups/.backup-keep", old_age);
  make_file(root / "samples/deep/.vesparo-00000000000000dd.tmp", old_age);

  // A link is neither followed nor removed, whatever its name.
  make_file(home_ / "outside/.vesparo-00000000000000ee.tmp", old_age);
  fs::create_directory_symlink(home_ / "outside", root / "linked");
  fs::create_symlink(home_ / "outside/.vesparo-00000000000000ee.tmp",
                     root / ".vesparo-00000000000000ff.tmp");

  remove_leftover_files(root);

  EXPECT_EQ(tree(root), (std::set<std::string>{
                            ".backup-2222222222222222",
                            ".backup-2222222222222222/A.vps",
                            ".vesparo-00000000000000ff.tmp",
                            ".vesparo-1111111111111111.tmp",
                            ".vesparo-notes",
                            "LEAD.vps",
                            "backups",
                            "backups/.backup-keep",
                            "backups/.backup-keep/A.vps",
                            "linked",
                            "samples",
                            "samples/deep",
                            "samples/deep/.vesparo-00000000000000dd.tmp",
                            "tables",
                            "tables/draft.tmp",
                        }));
  EXPECT_TRUE(fs::exists(home_ / "outside/.vesparo-00000000000000ee.tmp"));
}

// A save into Downloads cut off by a kill leaves its hidden file there; the next start
// removes it by the same rule, and nothing of the user's.
TEST_F(LibraryTest, OldLeftoversInDownloadsAreRemovedAndNothingElse) {
  const fs::path downloads = home_ / "Downloads";
  const auto old_age = std::chrono::duration_cast<std::chrono::seconds>(LEFTOVER_MIN_AGE) + 60s;
  make_file(downloads / ".vesparo-0123456789abcdef.tmp", old_age);
  make_file(downloads / ".vesparo-1111111111111111.tmp", 5s);
  make_file(downloads / "LEAD.vps", old_age);
  make_file(downloads / "sub/.vesparo-00000000000000dd.tmp", old_age);

  remove_leftover_downloads();

  EXPECT_EQ(tree(downloads), (std::set<std::string>{".vesparo-1111111111111111.tmp", "LEAD.vps",
                                                    "sub", "sub/.vesparo-00000000000000dd.tmp"}));
}

TEST_F(LibraryTest, AMissingLibraryIsLeftMissing) {
  const fs::path root = library() / "never-made";
  remove_leftover_files(root);
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace vesparo::testing
