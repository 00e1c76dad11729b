// Firmware images on the drive and in the library: lists, install and clear.

#include "lib/drive/firmware_commands.hpp"
#include "formats/firmware_image.hpp"

#include "drive_fixture.hpp"
#include "faulty_device.hpp"

#include <sys/stat.h>

namespace vesparo::testing {
namespace {

// A test image: the 8-byte header the checks expect, then payload bytes of fill; different fills
// give images with different contents and digests.
Bytes firmware(std::size_t payload, std::uint8_t fill = 0x5A) {
  Bytes bytes = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  bytes.resize(8 + payload, fill);
  return bytes;
}

class FirmwareCommands : public DriveTest {
 protected:
  // local() is where install reads from inside the library; on_drive() is the folder name the
  // commands create when none exists.
  fs::path local() const { return library() / "firmware"; }
  fs::path on_drive() const { return drive() / "Firmware"; }
};

TEST_F(FirmwareCommands, DriveListShowsEveryImageAndCreatesTheFolder) {
  fs::remove_all(on_drive());
  // With no firmware folder the list is empty and the folder is made.
  EXPECT_EQ(result_of("storage_fw_status"), Json::array());
  EXPECT_TRUE(fs::is_directory(on_drive()));

  // Upper-case FIRMWARE is still found: the listing reads it and makes no second Firmware folder.
  fs::rename(on_drive(), drive() / "FIRMWARE");
  const Bytes image = firmware(2048);
  write_bytes(drive() / "FIRMWARE" / "fw.bin", image);
  write_bytes(drive() / "FIRMWARE" / "._fw.bin", image);
  write_text(drive() / "FIRMWARE" / "fw.bin.sha256", sha256_hex(image) + "  fw.bin\n");
  // The sidecar is not listed; the AppleDouble copy is, marked invalid even though its bytes are a
  // good image.
  Json listed = result_of("storage_fw_status");
  EXPECT_FALSE(fs::exists(on_drive()));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].dump(), Json({{"file_name", "._fw.bin"},
                                    {"path", (drive() / "FIRMWARE" / "._fw.bin").string()},
                                    {"size", image.size()},
                                    {"valid", false},
                                    {"detail",
                                     "AppleDouble junk (blocks the bootloader's *.bin "
                                     "search)"}})
                                  .dump());
  EXPECT_EQ(listed[1]["valid"], true);
  // The digest in fw.bin.sha256 matched the image, so it is valid.
  EXPECT_EQ(listed[1]["detail"], "firmware update image (2 KB), sha256 OK ✓");

  // After eject the drive commands fail, but the library list still answers, here with an empty
  // array.
  ASSERT_TRUE(pedal_->eject());
  EXPECT_EQ(error_of("storage_fw_status"), "VESPARO drive is not mounted");
  EXPECT_EQ(error_of("storage_fw_clear"), "VESPARO drive is not mounted");
  EXPECT_EQ(result_of("storage_fw_local_list"), Json::array());
}

TEST_F(FirmwareCommands, LocalListSortsByNameAndJudgesEachImage) {
  write_bytes(local() / "B.bin", firmware(10));
  write_bytes(local() / "a.bin", Bytes{1, 2, 3});
  write_bytes(local() / "._a.bin", firmware(10));
  write_bytes(local() / "c.bin", firmware(1024));
  write_text(local() / "c.sha256", std::string(64, '0'));
  write_bytes(local() / "notes.txt", Bytes{1});
  // With both sidecar names present only "<name>.sha256" is read.
  write_bytes(local() / "d.bin", firmware(2048));
  write_text(local() / "d.bin.sha256", sha256_hex(firmware(2048)));
  write_text(local() / "d.sha256", "not a digest");

  // Four entries: ._a.bin and notes.txt are left out, and order is by byte value, so B.bin
  // precedes a.bin.
  Json listed = result_of("storage_fw_local_list");
  ASSERT_EQ(listed.size(), 4u);
  // d.bin passes: d.bin.sha256 is read and the bad d.sha256 is ignored.
  EXPECT_EQ(listed[3]["detail"], "firmware update image (2 KB), sha256 OK ✓");
  EXPECT_EQ(listed[0]["file_name"], "B.bin");
  EXPECT_EQ(listed[0]["detail"], "payload 10 bytes is shorter than any firmware (at least 1024)");
  EXPECT_EQ(listed[0]["valid"], false);
  EXPECT_EQ(listed[1]["file_name"], "a.bin");
  EXPECT_EQ(listed[1]["detail"], "shorter than 8-byte header + payload");
  EXPECT_EQ(listed[1]["valid"], false);
  // c.bin's digest comes from c.sha256, the form without .bin, whose 64 zeros do not match; both
  // digests are shown cut to eight characters.
  EXPECT_EQ(listed[2]["detail"], "sha256 mismatch (sidecar 00000000… ≠ file " +
                                     sha256_hex(firmware(1024)).substr(0, 8) + "…)");
}

TEST_F(FirmwareCommands, InstallPlacesTheOnlyImageAfterCheckingIt) {
  write_bytes(on_drive() / "old-1.bin", firmware(1100, 1));
  write_bytes(on_drive() / "OLD-2.BIN", firmware(1100, 2));
  write_bytes(on_drive() / "._old-1.bin", Bytes{0});
  write_text(on_drive() / "readme.txt", "stays");
  // 1966080 payload bytes plus the 8-byte header make 1966088 bytes; 1966080 / 1024 gives the 1920
  // KB in the answer.
  const Bytes image = firmware(1966080);
  write_bytes(local() / "update.bin", image);
  write_text(local() / "update.bin.sha256", sha256_hex(image) + "\n");

  Answer answer = call("storage_fw_install", {{"path", (local() / "update.bin").string()}});
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_EQ(answer.value, "update.bin — firmware update image (1920 KB), sha256 OK ✓, verified ✓");
  // Every image went, whatever the case of its name, and the AppleDouble file with them;
  // readme.txt stayed.
  EXPECT_EQ(names_in(on_drive()), (std::set<std::string>{"readme.txt", "update.bin"}));
  EXPECT_EQ(read_bytes(on_drive() / "update.bin"), image);
  auto steps = events_.progress();
  ASSERT_EQ(steps.size(), 2 * 31 + 2u);  // 1966088 bytes are 31 chunks
  // The final report is the verify stage at the full file length, so the read-back covered every
  // byte.
  EXPECT_EQ(steps.back(), std::make_tuple(std::string("verify"), std::uint64_t{image.size()},
                                          std::uint64_t{image.size()}));

  // A second install of the same name replaces it in place.
  const Bytes newer = firmware(4096, 7);
  write_bytes(local() / "sub" / "update.bin", newer);
  // A file in a subfolder of the library is accepted and lands under its own name, overwriting the
  // first copy.
  answer = call("storage_fw_install", {{"path", (local() / "sub" / "update.bin").string()}});
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_EQ(read_bytes(on_drive() / "update.bin"), newer);
}

TEST_F(FirmwareCommands, InstallRefusesWhatThePedalShouldNotGet) {
  write_bytes(on_drive() / "current.bin", firmware(1100));
  write_bytes(base_ / "outside.bin", firmware(1100));
  write_bytes(local() / "bad.bin", Bytes{0x4D, 0x5A, 0x90, 0x00, 1, 2, 3, 4, 5});
  write_bytes(local() / "mismatch.bin", firmware(1100));
  write_text(local() / "mismatch.sha256", std::string(64, 'f'));
  write_bytes(local() / "image.img", firmware(1100));
  write_bytes(local() / "._image.bin", firmware(1100));
  // A sidecar holds a digest and a name; one beyond a megabyte is not read at all.
  write_bytes(local() / "long.bin", firmware(1100));
  write_text(local() / "long.bin.sha256", sha256_hex(firmware(1100)));
  // Grown to one byte past a megabyte, so the size limit refuses it before its digest is looked
  // at.
  fs::resize_file(local() / "long.bin.sha256", (1 << 20) + 1);
  // A sidecar that is there but no plain file is never passed over as if it were not.
  write_bytes(local() / "piped.bin", firmware(1100));
  // A named pipe as the sidecar must be refused by name rather than skipped.
  ASSERT_EQ(::mkfifo((local() / "piped.bin.sha256").c_str(), 0600), 0);
  write_bytes(local() / "linked.bin", firmware(1100));
  write_text(base_ / "digest.sha256", sha256_hex(firmware(1100)));
  // A link named linked.sha256 pointing to a correct digest outside the library; install still
  // refuses it.
  fs::create_symlink(base_ / "digest.sha256", local() / "linked.sha256");
  auto install = [&](const std::string& path) {
    return error_of("storage_fw_install", {{"path", path}});
  };

  EXPECT_EQ(install((base_ / "outside.bin").string()), "file must be inside the library folder");
  // A path that starts inside the library but climbs out with .. is refused the same as a plain
  // outside one.
  EXPECT_EQ(install((local() / ".." / ".." / ".." / ".." / "outside.bin").string()),
            "file must be inside the library folder");
  EXPECT_EQ(install((local() / "none.bin").string()),
            "source not found: No such file or directory (os error 2)");
  // A bad header: the first four bytes found are shown against the four expected.
  EXPECT_EQ(install((local() / "bad.bin").string()), "bad magic (4D 5A 90 00 ≠ 87 77 EF FC)");
  EXPECT_EQ(install((local() / "mismatch.bin").string())
                .rfind("sha256 mismatch (sidecar ffffffff… ≠ file ", 0),
            0u);
  EXPECT_EQ(install((local() / "long.bin").string()),
            "cannot read the .sha256 sidecar: File too large (os error 27)");
  EXPECT_EQ(install((local() / "piped.bin").string()),
            "cannot read the .sha256 sidecar: piped.bin.sha256 is not a plain file");
  EXPECT_EQ(install((local() / "linked.bin").string()),
            "cannot read the .sha256 sidecar: linked.sha256 is not a plain file");
  // Only a .bin not starting with ._ may be installed, even when the image inside is valid.
  EXPECT_EQ(install((local() / "image.img").string()),
            "image.img is not a firmware file the pedal loads (a .bin file not starting with ._)");
  EXPECT_EQ(
      install((local() / "._image.bin").string()),
      "._image.bin is not a firmware file the pedal loads (a .bin file not starting with ._)");
  // After every refusal the drive holds only what it had, and no progress or other event was sent.
  EXPECT_EQ(names_in(on_drive()), (std::set<std::string>{"current.bin"}));
  EXPECT_TRUE(events_.take().empty());
}

TEST_F(FirmwareCommands, AFailedVerifyKeepsTheImageTheDriveHad) {
  const Bytes current = firmware(1100, 3);
  write_bytes(on_drive() / "current.bin", current);
  write_bytes(local() / "next.bin", firmware(1100000));
  FaultyDevice device = corrupting_device();
  // Calls install_firmware directly with a device whose read-back has one flipped bit, so the
  // write succeeds and the verify fails at offset 0.
  Result<std::string> installed = install_firmware(app_, (local() / "next.bin").string(), device);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(),
            "verify mismatch near offset 0 (removed the broken file — try again)");
  // The broken next.bin was removed and current.bin kept byte for byte: the old image survives a
  // failed verify.
  EXPECT_EQ(names_in(on_drive()), (std::set<std::string>{"current.bin"}));
  EXPECT_EQ(read_bytes(on_drive() / "current.bin"), current);
}

TEST_F(FirmwareCommands, ClearRemovesEveryImageAndNamesIt) {
  for (const char* name : {"fw.bin", "._fw.bin", "b.BIN", "._notes", "keep.txt"}) {
    write_text(on_drive() / name, "x");
  }
  // The names returned are the .bin files in any case and the AppleDouble copy of one; ._notes is
  // removed too but not named, and keep.txt stays.
  EXPECT_EQ(result_of("storage_fw_clear"), Json::array({"._fw.bin", "b.BIN", "fw.bin"}));
  EXPECT_EQ(names_in(on_drive()), (std::set<std::string>{"keep.txt"}));
  fs::remove_all(on_drive());
  // Clear on a missing folder returns nothing and makes the folder.
  EXPECT_EQ(result_of("storage_fw_clear"), Json::array());
  EXPECT_TRUE(fs::is_directory(on_drive()));
}

}  // namespace
}  // namespace vesparo::testing
