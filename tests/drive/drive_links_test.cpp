// Links on the pedal's drive lead nowhere: no command follows one into another folder,
// and every file outside the drive stays as it was.

#include "base/text_forms.hpp"
#include "lib/drive/drive_folders.hpp"

#include "drive_fixture.hpp"

#include <map>

namespace vesparo::testing {
namespace {

// Every file below `folder` with its bytes.
std::map<std::string, Bytes> snapshot(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(folder).string()] = read_bytes(entry.path());
    }
  }
  return files;
}

// The exact text every command gives, as its error or as a slot's detail, when a path it would use
// on the drive is a link.
std::string link_text(const fs::path& link) {
  return path_text(link) + " is a link; links on the pedal's drive are not followed";
}

// An 8-byte header and a 1024-byte payload, 1032 bytes in all; 1024 is the smallest payload the
// firmware checks accept.
Bytes firmware_image() {
  Bytes bytes = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  bytes.resize(1032, 0x5A);
  return bytes;
}

class DriveLinks : public DriveTest {
 protected:
  // Plants three files outside the drive and snapshots them into before_, which each test compares
  // at its end to show nothing there was written, replaced or removed; source_ is a WAV inside the
  // library for the import commands.
  void SetUp() override {
    // Returns at once if the base fixture failed, so no file is planted without a drive.
    ASSERT_NO_FATAL_FAILURE(DriveTest::SetUp());
    outside_ = base_ / "outside";
    write_bytes(outside_ / "kept.wav", sine_wav(1000));
    write_bytes(outside_ / "kept.bin", firmware_image());
    write_text(outside_ / "secret.txt", "private");
    // Keys are paths relative to outside_, so two snapshots compare equal exactly when the same
    // regular files hold the same bytes; folders themselves are not recorded.
    before_ = snapshot(outside_);
    source_ = (library() / "samples" / "new.wav").string();
    write_bytes(source_, sine_wav(2000));
  }

  Answer import_into(const char* kind, int slot) {
    return call("storage_import_wav",
                {{"kind", kind}, {"slot", slot}, {"path", source_}, {"method", "slice"}});
  }

  fs::path outside_;
  std::map<std::string, Bytes> before_;
  std::string source_;
};

TEST_F(DriveLinks, ALinkedSlotOrKindFolderIsRefusedByEverySlotCommand) {
  const fs::path slot3 = drive() / "SAMPLE" / "SAMPLE3";
  fs::remove_all(slot3);
  fs::create_directory_symlink(outside_, slot3);
  write_bytes(drive() / "SAMPLE" / "SAMPLE4" / "four.wav", sine_wav(100, 24000));
  // The listing shows the linked slot as one the pedal cannot use, and every other slot.
  Answer listed = call("storage_slots", {{"kind", "sample"}});
  ASSERT_TRUE(listed.ok) << listed.error();
  // Ten sample slots; index 2 is slot 3 and index 3 is slot 4.
  ASSERT_EQ(listed.value.size(), 10u);
  EXPECT_EQ(listed.value[2]["wav"]["valid"], false);
  EXPECT_EQ(listed.value[2]["wav"]["file_name"], "SAMPLE3");
  EXPECT_EQ(listed.value[2]["wav"]["detail"], link_text(slot3));
  EXPECT_EQ(listed.value[3]["wav"]["file_name"], "four.wav");
  EXPECT_EQ(listed.value[3]["wav"]["valid"], true);
  // Importing into, exporting from and deleting the linked slot all fail with the same link text.
  for (const auto& [command, arguments] : std::vector<std::pair<std::string, Json>>{
           {"storage_import_wav", {{"kind", "sample"}, {"slot", 3}, {"path", source_}}},
           {"storage_export_slot", {{"kind", "sample"}, {"slot", 3}}},
           {"storage_delete_slot", {{"kind", "sample"}, {"slot", 3}}},
       }) {
    EXPECT_EQ(call(command, arguments).error(), link_text(slot3)) << command;
  }

  // A slot folder that does not exist yet is not made through a link of another case.
  fs::remove_all(drive() / "TABLE" / "TABLE5");
  // Lowercase name: the lookup for slot 5 still finds it and refuses it, rather than making a
  // fresh TABLE5 beside it.
  fs::create_directory_symlink(outside_, drive() / "TABLE" / "table5");
  EXPECT_EQ(import_into("table", 5).error(), link_text(drive() / "TABLE" / "table5"));

  // Now the whole kind folder is a link, so even listing the table slots is refused.
  fs::remove_all(drive() / "TABLE");
  fs::create_directory_symlink(outside_, drive() / "TABLE");
  EXPECT_EQ(call("storage_slots", {{"kind", "table"}}).error(), link_text(drive() / "TABLE"));
  EXPECT_EQ(import_into("table", 1).error(), link_text(drive() / "TABLE"));

  // Nothing outside changed, and the export never copied anything into the library's samples
  // folder.
  EXPECT_EQ(snapshot(outside_), before_);
  EXPECT_EQ(names_in(library() / "samples"), std::set<std::string>{"new.wav"});
}

TEST_F(DriveLinks, LinkedFilesInASlotAreNeitherDescribedNorCopiedNorRemoved) {
  const fs::path slot2 = drive() / "SAMPLE" / "SAMPLE2";
  fs::create_symlink(outside_ / "secret.txt", slot2 / "a-secret.wav");
  fs::create_symlink(outside_ / "kept.wav", slot2 / "b-kept.wav");

  Answer slots = call("storage_slots", {{"kind", "sample"}});
  ASSERT_TRUE(slots.ok) << slots.error();
  // A slot holding only links shows no WAV and lists neither link as an extra file.
  EXPECT_EQ(slots.value[1]["wav"], nullptr);
  EXPECT_EQ(slots.value[1]["extra_files"], Json::array());
  EXPECT_EQ(call("storage_export_slot", {{"kind", "sample"}, {"slot", 2}}).error(),
            "no .wav in slot 2");
  // Delete succeeds but names nothing removed.
  EXPECT_EQ(call("storage_delete_slot", {{"kind", "sample"}, {"slot", 2}}).value, Json::array());

  Answer imported = import_into("sample", 2);
  ASSERT_TRUE(imported.ok) << imported.error();
  // The import adds new.wav beside the two links and leaves both in place.
  EXPECT_EQ(names_in(slot2), (std::set<std::string>{"a-secret.wav", "b-kept.wav", "new.wav"}));
  EXPECT_EQ(names_in(library() / "samples"), std::set<std::string>{"new.wav"});
  EXPECT_EQ(snapshot(outside_), before_);
}

TEST_F(DriveLinks, ALinkedFirmwareFolderIsRefusedAndLinkedImagesAreLeftAlone) {
  const fs::path firmware = drive() / "Firmware";
  fs::remove_all(firmware);
  fs::create_directory_symlink(outside_, firmware);
  write_bytes(library() / "firmware" / "update.bin", firmware_image());
  // With the Firmware folder a link, status, clear and install each fail with the link text.
  for (const auto& [command, arguments] : std::vector<std::pair<std::string, Json>>{
           {"storage_fw_status", Json::object()},
           {"storage_fw_clear", Json::object()},
           {"storage_fw_install", {{"path", (library() / "firmware" / "update.bin").string()}}},
       }) {
    EXPECT_EQ(call(command, arguments).error(), link_text(firmware)) << command;
  }
  EXPECT_EQ(snapshot(outside_), before_);

  // fs::remove on a link takes the link itself, not the files in outside_.
  fs::remove(firmware);
  fs::create_directory(firmware);
  fs::create_symlink(outside_ / "kept.bin", firmware / "linked.bin");
  // A sidecar that is a link is refused, and the file elsewhere is not read.
  write_bytes(firmware / "real.bin", firmware_image());
  fs::create_symlink(outside_ / "digest.txt", firmware / "real.bin.sha256");
  write_text(outside_ / "digest.txt", std::string(64, 'a'));
  // Retaken so digest.txt, written after SetUp, is part of the final comparison.
  before_ = snapshot(outside_);

  Answer status = call("storage_fw_status");
  // Only real.bin is listed; linked.bin, a link to a good image, does not appear at all.
  ASSERT_EQ(status.value.size(), 1u) << status.value;
  EXPECT_EQ(status.value[0]["file_name"], "real.bin");
  EXPECT_EQ(status.value[0]["detail"],
            "cannot read the .sha256 sidecar: real.bin.sha256 is not a plain file");
  EXPECT_EQ(status.value[0]["valid"], false);
  // Clear removes only real.bin; the linked image and the sidecar link stay, as the names after
  // the install show.
  EXPECT_EQ(call("storage_fw_clear").value, Json::array({"real.bin"}));
  Answer installed =
      call("storage_fw_install", {{"path", (library() / "firmware" / "update.bin").string()}});
  ASSERT_TRUE(installed.ok) << installed.error();
  EXPECT_EQ(names_in(firmware),
            (std::set<std::string>{"linked.bin", "real.bin.sha256", "update.bin"}));
  EXPECT_EQ(snapshot(outside_), before_);
}

}  // namespace
}  // namespace vesparo::testing
