// Names and paths meant to reach outside the library folder: what each command answers,
// and that nothing outside the folder is touched.

#include "library_fixture.hpp"

#include <map>

namespace vesparo::testing {
namespace {

using namespace std::string_literals;

// Every file below `folder` with its bytes; links are recorded, not followed.
std::map<std::string, Bytes> snapshot(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    // Keys are relative to `folder`, so two snapshots of the same folder can be compared directly.
    std::string name = it->path().lexically_relative(folder).string();
    // A link is keyed with its target text and empty bytes: a retargeted link changes the key, and
    // a default recursive_directory_iterator does not descend through a directory link.
    if (it->is_symlink()) {
      files[name + " -> " + fs::read_symlink(it->path()).string()] = {};
    } else if (it->is_regular_file()) {
      files[name] = read_bytes(it->path());
    } else {
      // Directories get a trailing "/" key, so a folder that is added or removed shows up even
      // when it is empty.
      files[name + "/"] = {};
    }
  }
  return files;
}

// One command call: its name, its JSON arguments, and either the exact error text or "ok".
struct Row {
  std::string command;
  Json arguments;
  std::string expected;  // the error text, or "ok"
};

class HostileNamesTest : public LibraryTest {
 protected:
  // The setup builds "outside" as a sibling of data and home under base_, holding a victim preset
  // and a backup-like folder with a manifest. The library gets a real LEAD.vps plus absolute,
  // relative and directory links that point outside. The backups folder gets one real backup and a
  // link to the outside backup.
  void SetUp() override {
    LibraryTest::SetUp();
    outside_ = base_ / "outside";
    fs::create_directories(outside_ / "backup");
    write_bytes(outside_ / "victim.vps", image(0xEE));
    write_text(outside_ / "backup" / "manifest.json", "{}");
    write_bytes(outside_ / "backup" / "LEAD.vps", image(0xEE));

    ASSERT_TRUE(call("library_list").ok);
    write_bytes(library() / "LEAD.vps", image(1));
    fs::create_symlink(outside_ / "victim.vps", library() / "link-out.vps");
    // This relative link reaches outside_ only while library() sits three levels below base_.
    fs::create_symlink("../../../outside/victim.vps", library() / "relative-out.vps");
    fs::create_directory_symlink(outside_, library() / "link-dir.vps");
    fs::create_directories(backups() / "real");
    write_text(backups() / "real" / "manifest.json", "{}");
    fs::create_directory_symlink(outside_ / "backup", backups() / "escape");
  }

  Json preset(const std::string& file_name) {
    return {{"fileName", file_name}, {"vps", byte_array(image(0x11))}};
  }
  Json renamed(const std::string& file_name, const std::string& name) {
    return {{"fileName", file_name}, {"vps", byte_array(image(0x11))}, {"name", name}};
  }
  Json saved(const std::string& name) { return {{"vps", byte_array(image(0x22))}, {"name", name}}; }
  Json dir(const std::string& name) { return {{"dirName", name}}; }
  // A backup_save_all argument set with one file, the given stamp and an empty manifest.
  Json backup(const std::string& stamp, const std::string& file_name) {
    return {{"stamp", stamp},
            {"files", Json::array({{{"file_name", file_name}, {"vps", byte_array(image(3))}}})},
            {"manifest", "{}"}};
  }

  fs::path outside_;
};

TEST_F(HostileNamesTest, NoCommandReachesOutsideTheLibraryFolder) {
  const std::string long_name = std::string(300, 'L') + ".vps";
  const std::string long_stamp(300, 'S');
  // The rows run in order and each one sees what the earlier rows left behind. For example, the
  // two link deletes run after the overwrite and rename rows have already found those links "not
  // found".
  const std::vector<Row> rows = {
      {"library_overwrite", preset(""), "bad file name: \"\""},
      {"library_overwrite", preset("."), "bad file name: \".\""},
      {"library_overwrite", preset(".."), "bad file name: \"..\""},
      {"library_overwrite", preset("../victim.vps"), "bad file name: \"../victim.vps\""},
      {"library_overwrite", preset("../../../../outside/victim.vps"),
       "bad file name: \"../../../../outside/victim.vps\""},
      {"library_overwrite", preset("/etc/passwd"), "bad file name: \"/etc/passwd\""},
      {"library_overwrite", preset((outside_ / "victim.vps").string()),
       "bad file name: \"" + (outside_ / "victim.vps").string() + "\""},
      {"library_overwrite", preset("sub/LEAD.vps"), "bad file name: \"sub/LEAD.vps\""},
      {"library_overwrite", preset("sub\\LEAD.vps"), "bad file name: \"sub\\\\LEAD.vps\""},
      {"library_overwrite", preset("C:\\victim.vps"), "bad file name: \"C:\\\\victim.vps\""},
      {"library_overwrite", preset("LEAD.vps\0.txt"s), "bad file name: \"LEAD.vps\\0.txt\""},
      {"library_overwrite", preset("LEAD\0.vps"s), "bad file name: \"LEAD\\0.vps\""},
      {"library_overwrite", preset(".hidden.vps"), "bad file name: \".hidden.vps\""},
      {"library_overwrite", preset("a..b.vps"), "bad file name: \"a..b.vps\""},
      {"library_overwrite", preset("LEAD.vps/"), "bad file name: \"LEAD.vps/\""},
      {"library_overwrite", preset("LEAD.vps\n"), "bad file name: \"LEAD.vps\\n\""},
      {"library_overwrite", preset("link-out.vps"), "link-out.vps not found"},
      {"library_overwrite", preset("relative-out.vps"), "relative-out.vps not found"},
      {"library_overwrite", preset("link-dir.vps"), "link-dir.vps not found"},
      {"library_rename", renamed("link-out.vps", "x"), "link-out.vps not found"},
      {"library_overwrite", preset("lead.vps"), "lead.vps not found"},
      {"library_overwrite", preset("LEAD.VPS"), "LEAD.VPS not found"},
      {"library_overwrite", preset(long_name), long_name + " not found"},
      {"library_delete", dir(""),
       "invalid args `fileName` for command `library_delete`: "
       "command library_delete missing required key fileName"},
      {"library_delete",
       {{"fileName", long_name}},
       "delete failed: File name too long (os error 36)"},
      {"library_delete", {{"fileName", "../victim.vps"}}, "bad file name: \"../victim.vps\""},
      {"library_overwrite", preset("%2e%2e%2fvictim.vps"), "%2e%2e%2fvictim.vps not found"},
      {"library_rename", renamed("LEAD.vps", "../../../../outside/victim"), "ok"},
      {"library_save", saved("/etc/passwd\0"s), "ok"},
      {"library_save", saved(std::string(300, 'N')),
       "write failed: File name too long (os error 36)"},
      // Removing a link removes the link alone.
      {"library_delete", {{"fileName", "link-out.vps"}}, "ok"},
      {"library_delete", {{"fileName", "link-dir.vps"}}, "ok"},
      {"backup_read", dir(".."), "bad dir name: \"..\""},
      {"backup_read", dir("../library"), "bad dir name: \"../library\""},
      {"backup_read", dir("a/b"), "bad dir name: \"a/b\""},
      {"backup_read", dir(""), "bad dir name: \"\""},
      {"backup_read", dir("real\0"s), "bad dir name: \"real\\0\""},
      {"backup_read", dir("escape"),
       "read backup dir failed: Too many levels of symbolic links (os error 40)"},
      {"backup_read", dir("ESCAPE"),
       "read backup dir failed: No such file or directory (os error 2)"},
      {"backup_delete", dir("escape"), "not a backup folder (no manifest.json)"},
      {"backup_delete", dir("../../../outside/backup"),
       "bad dir name: \"../../../outside/backup\""},
      {"backup_delete", dir("/tmp"), "bad dir name: \"/tmp\""},
      {"backup_save_all", backup("../escape2", "A.vps"), "bad stamp: \"../escape2\""},
      // The link keeps its name and is not gone into: the backup gets a name of its own.
      {"backup_save_all", backup("escape", "A.vps"), "ok"},
      {"backup_save_all", backup("new", "../../victim.vps"), "bad file name: \"../../victim.vps\""},
      {"backup_save_all", backup("new", "/abs.vps"), "bad file name: \"/abs.vps\""},
      {"backup_save_all", backup("new", ".manifest.json"), "bad file name: \".manifest.json\""},
      {"backup_save_all", backup(long_stamp, "A.vps"),
       "create backup dir failed: File name too long (os error 36)"},
  };
  // This guard makes sure the table cannot quietly shrink to a few rows and still pass.
  ASSERT_GE(rows.size(), 30u);

  // The outside tree is recorded before any command runs and must be identical after all of them,
  // byte for byte and link for link.
  const auto outside_before = snapshot(outside_);
  for (const Row& row : rows) {
    Answer answer = call(row.command, row.arguments);
    if (row.expected == "ok") {
      EXPECT_TRUE(answer.ok) << row.command << " " << row.arguments.dump() << ": "
                             << answer.error();
    } else {
      EXPECT_EQ(answer.error(), row.expected) << row.command << " " << row.arguments.dump();
    }
  }

  EXPECT_EQ(snapshot(outside_), outside_before);
  // No row writes into home, so no command touched Downloads.
  EXPECT_EQ(tree(base_ / "home"), std::set<std::string>{});
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(base_)) top.insert(entry.path().filename());
  // Only data, home and outside sit under base_: none of the climbing names created anything
  // beside them.
  EXPECT_EQ(top, (std::set<std::string>{"data", "home", "outside"}));
  // "../../../../outside/victim" is renamed to twelve underscores, then "outside_victim.vps": each
  // of the 12 characters in "../../../../" becomes one underscore. "/etc/passwd\0" is saved as
  // "_etc_passwd_.vps". The stamp "escape" was already taken by the link, so the backup becomes
  // "escape-2". Both deleted links are gone, and LEAD.vps was renamed.
  EXPECT_EQ(tree(library()),
            (std::set<std::string>{
                "____________outside_victim.vps", "_etc_passwd_.vps", "relative-out.vps", "backups",
                "backups/real", "backups/real/manifest.json", "backups/escape", "backups/escape-2",
                "backups/escape-2/A.vps", "backups/escape-2/manifest.json"}));
}

// Here the backups folder itself is a link to outside_. Listing finds nothing, and the other
// backup commands fail without writing through the link.
TEST_F(HostileNamesTest, ALinkedBackupsFolderIsNotFollowed) {
  fs::remove_all(backups());
  fs::create_directory_symlink(outside_, backups());
  const auto outside_before = snapshot(outside_);

  EXPECT_EQ(call("backup_list").value, Json::array());
  EXPECT_EQ(call("backup_read", dir("backup")).error(),
            "read backup dir failed: Too many levels of symbolic links (os error 40)");
  // The delete is refused because no manifest.json is seen through the link, even though the
  // outside backup folder has one.
  EXPECT_EQ(call("backup_delete", dir("backup")).error(), "not a backup folder (no manifest.json)");
  EXPECT_EQ(call("backup_save_all", backup("fresh", "A.vps")).error(),
            "create backup dir failed: Too many levels of symbolic links (os error 40)");

  EXPECT_EQ(snapshot(outside_), outside_before);
}

}  // namespace
}  // namespace vesparo::testing
