// Saves into HOME/Downloads, through the dispatcher.

#include "library_fixture.hpp"

#include <fstream>

namespace vesparo::testing {
namespace {

using namespace std::string_literals;

const Bytes PNG = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};

// The stem given becomes "oledcap_" + stem + ".png" in Downloads; a name already taken gets " (1)"
// before the extension, and a blank stem falls back to "preset".
TEST_F(LibraryTest, CapturesGetTheNextFreeNameInDownloads) {
  fs::create_directories(downloads());
  // Sends the bytes as a byte array under "png" and the stem under "name", so each case goes
  // through the dispatcher as a real command would.
  auto capture = [&](const Bytes& png, const std::string& name) {
    return call("save_capture_png", {{"png", byte_array(png)}, {"name", name}});
  };
  EXPECT_EQ(capture(PNG, "20260304_050607").value,
            (downloads() / "oledcap_20260304_050607.png").string());
  // The same stem a second time must not overwrite the first file: "oledcap_20260304_050607.png"
  // exists, so this save becomes "oledcap_20260304_050607 (1).png".
  EXPECT_EQ(capture(PNG, "20260304_050607").value,
            (downloads() / "oledcap_20260304_050607 (1).png").string());
  // Three spaces trim to nothing, so the stem is "preset"; the file read back must hold exactly
  // the bytes sent.
  EXPECT_EQ(capture(PNG, "   ").value, (downloads() / "oledcap_preset.png").string());
  EXPECT_EQ(read_bytes(downloads() / "oledcap_preset.png"), PNG);

  // Only the first four signature bytes are examined.
  Bytes damaged = {0x89, 'P', 'N', 'G', 0xFF};
  EXPECT_TRUE(capture(damaged, "damaged").ok);
  EXPECT_EQ(read_bytes(downloads() / "oledcap_damaged.png"), damaged);
  // Three bytes are fewer than the four that are checked, so this is refused even though they
  // match the start of the signature.
  EXPECT_EQ(capture({0x89, 'P', 'N'}, "x").error(), "not a PNG (bad signature)");
  EXPECT_EQ(capture({0xFF, 0xD8, 0xFF, 0xE0, 0}, "x").error(), "not a PNG (bad signature)");
}

// "Lead 2" is sanitized to "Lead_2"; the image must be exactly 256 bytes, and the tree check at
// the end shows that refused saves wrote nothing.
TEST_F(LibraryTest, SaveVpsWritesOnePresetIntoDownloads) {
  fs::create_directories(downloads());
  Answer saved = call("save_vps", {{"vps", byte_array(image(4))}, {"name", "Lead 2"}});
  EXPECT_EQ(saved.value, (downloads() / "Lead_2.vps").string());
  EXPECT_EQ(read_bytes(downloads() / "Lead_2.vps"), image(4));
  EXPECT_EQ(call("save_vps", {{"vps", byte_array(image(4, 255))}, {"name", "x"}}).error(),
            "vps must be exactly 256 bytes, got 255");
  // A NUL is refused as the library's own file names refuse it, not saved as "a_b.vps".
  EXPECT_EQ(call("save_vps", {{"vps", byte_array(image(4))}, {"name", "a\0b"s}}).error(),
            "bad name: \"a\\0b\"");
  EXPECT_EQ(tree(downloads()), std::set<std::string>{"Lead_2.vps"});
}

// The Downloads folder is created on demand, but its parents are not: HOME must name an existing
// folder, and an unset, empty or non-UTF-8 HOME fails before any write.
TEST_F(LibraryTest, DownloadsIsMadeWhenMissingButHomeMustExistAndBeSet) {
  ASSERT_FALSE(fs::exists(downloads()));
  Answer made = call("save_capture_png", {{"png", byte_array(PNG)}, {"name", "x"}});
  ASSERT_TRUE(made.ok) << made.error();
  EXPECT_EQ(made.value, (downloads() / "oledcap_x.png").string());
  EXPECT_TRUE(fs::is_regular_file(downloads() / "oledcap_x.png"));

  // A Downloads that cannot be made (its place holds a file) is a failure, not a save.
  fs::remove_all(downloads());
  { std::ofstream blocker(downloads()); }
  Answer blocked = call("save_vps", {{"vps", byte_array(image(4))}, {"name", "x"}});
  EXPECT_EQ(blocked.error(), "write failed: File exists (os error 17)");

  // HOME names a missing folder: the save fails with ENOENT, and the check below shows that "gone"
  // was not created along the way.
  setenv("HOME", (downloads().parent_path() / "gone").c_str(), 1);
  Answer homeless = call("save_vps", {{"vps", byte_array(image(4))}, {"name", "x"}});
  EXPECT_EQ(homeless.error(), "write failed: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(downloads().parent_path() / "gone"));

  // With HOME unset, both save commands give the same text, so the HOME check is shared by them.
  unsetenv("HOME");
  EXPECT_EQ(call("save_vps", {{"vps", byte_array(image(4))}, {"name", "x"}}).error(),
            "HOME not set");
  EXPECT_EQ(call("save_capture_png", {{"png", byte_array(PNG)}, {"name", "x"}}).error(),
            "HOME not set");
  // The argument's own check comes first.
  EXPECT_EQ(call("save_capture_png", {{"png", byte_array({1, 2, 3})}, {"name", "x"}}).error(),
            "not a PNG (bad signature)");
  // An empty HOME would point at whatever folder the program runs in.
  setenv("HOME", "", 1);
  EXPECT_EQ(call("save_vps", {{"vps", byte_array(image(4))}, {"name", "x"}}).error(),
            "HOME not set");
  // A HOME that is not valid UTF-8 is answered as if it were unset.
  setenv("HOME", "/tmp/\xFF", 1);
  EXPECT_EQ(call("save_vps", {{"vps", byte_array(image(4))}, {"name", "x"}}).error(),
            "HOME not set");
}

}  // namespace
}  // namespace vesparo::testing
