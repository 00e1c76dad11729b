// The slot commands through the dispatcher, against the simulated pedal's drive.

#include "lib/drive/slot_commands.hpp"
#include "base/text_forms.hpp"
#include "lib/library/file_names.hpp"

#include "drive_fixture.hpp"
#include "faulty_device.hpp"
#include "support/ordinary_user.hpp"

namespace vesparo::testing {
namespace {

// Runs commands against the simulated drive and the local library that DriveTest provides.
class SlotCommands : public DriveTest {
 protected:
  fs::path slot(const char* kind_folder, int n) const {
    // Slot folders are named kind plus number, e.g. TABLE/TABLE3 for table slot 3.
    return drive() / kind_folder / (std::string(kind_folder) + std::to_string(n));
  }
  // A file in the library's samples or tables folder, as the page would pass it.
  std::string library_file(const std::string& relative, const Bytes& bytes) {
    write_bytes(library() / relative, bytes);
    // Returns the path as a string, the form the commands take.
    return (library() / relative).string();
  }
};

// Ten table slots hold several WAVs, "._" companions, a text file, an unreadable WAV, a missing
// folder and a folder renamed to lowercase.
TEST_F(SlotCommands, ListingDescribesEachSlotsFileAndItsCompanions) {
  const Bytes table = sine_wav(8192);
  write_bytes(slot("TABLE", 1) / "a.wav", table);
  write_bytes(slot("TABLE", 1) / "b.wav", table);
  write_bytes(slot("TABLE", 2) / "._a.wav", Bytes{0, 1});
  write_bytes(slot("TABLE", 2) / "A.WAV", sine_wav(1000));
  write_bytes(slot("TABLE", 3) / "._a.wav", table);
  write_text(slot("TABLE", 4) / "notes.txt", "hello");
  write_text(slot("TABLE", 5) / "broken.wav", "MZ not a wav");
  fs::remove_all(slot("TABLE", 6));
  fs::rename(slot("TABLE", 7), drive() / "TABLE" / "table7");
  write_bytes(drive() / "TABLE" / "table7" / "lower.wav", table);

  Json slots = result_of("storage_slots", {{"kind", "table"}});
  // All ten slots are listed, slot 6 included, though its folder is gone.
  ASSERT_EQ(slots.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(slots[i]["kind"], "table");
    EXPECT_EQ(slots[i]["slot"], i + 1);
  }
  // Slot 1 describes a.wav and lists b.wav as an extra; 8192 frames are described as 64×128 (64 ×
  // 128 = 8192).
  EXPECT_EQ(slots[0].dump(),
            R"({"kind":"table","slot":1,"wav":{"file_name":"a.wav","size":)" +
                std::to_string(table.size()) +
                R"(,"channels":1,"sample_rate":48000,"bits":16,"frames":8192,"icmt":null,)"
                R"("valid":true,"detail":"64×128"},"extra_files":["b.wav"]})");
  // An uppercase .WAV counts, and a 1000-frame file is still described, only marked invalid.
  EXPECT_EQ(slots[1]["wav"]["file_name"], "A.WAV");
  EXPECT_EQ(slots[1]["wav"]["valid"], false);
  EXPECT_EQ(slots[1]["wav"]["detail"], "length 1000 (must be 8192 or 16384)");
  EXPECT_EQ(slots[1]["extra_files"], Json::array({"._a.wav"}));
  // A "._" file never counts as the slot's WAV, even with valid table contents, but it is listed
  // as an extra.
  EXPECT_EQ(slots[2]["wav"], nullptr);
  EXPECT_EQ(slots[2]["extra_files"], Json::array({"._a.wav"}));
  // A slot with only a text file shows neither a WAV nor extras.
  EXPECT_EQ(slots[3].dump(), R"({"kind":"table","slot":4,"wav":null,"extra_files":[]})");
  // A non-RIFF .wav is still the slot's WAV: its size is given, its format fields are zero and the
  // parse error is its detail.
  EXPECT_EQ(slots[4]["wav"].dump(),
            R"({"file_name":"broken.wav","size":12,"channels":0,"sample_rate":0,"bits":0,)"
            R"("frames":0,"icmt":null,"valid":false,"detail":"unreadable: not a RIFF/WAVE file"})");
  EXPECT_EQ(slots[5].dump(), R"({"kind":"table","slot":6,"wav":null,"extra_files":[]})");
  // A lowercase folder name is still found as slot 7.
  EXPECT_EQ(slots[6]["wav"]["file_name"], "lower.wav");
}

// Kind names are case-sensitive, and a missing kind folder or an ejected drive fails the whole
// listing rather than yielding empty slots.
TEST_F(SlotCommands, ListingFailsWholeForAnUnusableDriveOrKind) {
  EXPECT_EQ(error_of("storage_slots", {{"kind", "Table"}}), "unknown storage kind: Table");
  fs::remove_all(drive() / "SAMPLE");
  EXPECT_EQ(error_of("storage_slots", {{"kind", "sample"}}),
            "no SAMPLE folder in " + path_text(drive()) + " (drive not formatted by the pedal?)");
  ASSERT_TRUE(pedal_->eject());
  EXPECT_EQ(error_of("storage_slots", {{"kind", "table"}}), "VESPARO drive is not mounted");
}

TEST_F(SlotCommands, ImportReplacesTheSlotsFilesThroughAVerifiedWrite) {
  const fs::path slot3 = slot("TABLE", 3);
  // Slot 3 starts absent, so the import has to create its folder.
  fs::remove_all(slot3);
  const std::string source = library_file("tables/My Loop (final).wav", sine_wav(4096));

  Answer answer = call("storage_import_wav", {{"kind", "table"}, {"slot", 3}, {"path", source}});
  ASSERT_TRUE(answer.ok) << answer.error();
  // Spaces and parentheses each become an underscore; the note reads the 4096 frames as 2×2048,
  // and the placed file holds 64×128 = 8192 frames.
  EXPECT_EQ(answer.value, "My_Loop__final_.wav — wavetable 2×2048 → 64×128");
  EXPECT_EQ(names_in(slot3), (std::set<std::string>{"My_Loop__final_.wav"}));
  const Bytes placed = read_bytes(slot3 / "My_Loop__final_.wav");
  const std::uint64_t n = placed.size();
  ASSERT_EQ(parse_wav(placed)->frames, 8192u);
  // Progress gives the start and end of the write, then of the read-back verify, each against the
  // placed size n.
  EXPECT_EQ(events_.progress(),
            (std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{
                {"write", 0, n}, {"write", n, n}, {"verify", 0, n}, {"verify", n, n}}));

  // Every earlier WAV file goes, companions included; other files stay.
  write_bytes(slot3 / "other.wav", sine_wav(100));
  write_bytes(slot3 / "._other.wav", Bytes{0});
  write_text(slot3 / "readme.txt", "keep");
  // The 50-character stem is cut to 40 in the placed name.
  const std::string sample =
      library_file("samples/" + std::string(50, 'x') + ".wav", sine_wav(5000));
  answer = call("storage_import_wav",
                {{"kind", "table"}, {"slot", 3}, {"path", sample}, {"method", "slice"}});
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_EQ(answer.value, std::string(40, 'x') + ".wav — sliced 5000smp → 64×128");
  EXPECT_EQ(names_in(slot3), (std::set<std::string>{std::string(40, 'x') + ".wav", "readme.txt"}));
}

// A bad method, paths outside the library, a missing file, a name with an embedded NUL, non-RIFF
// bytes, an out-of-range slot and a miscased kind are each refused.
TEST_F(SlotCommands, ImportRefusesBeforeTouchingTheDrive) {
  const fs::path slot1 = slot("SAMPLE", 1);
  write_bytes(slot1 / "old.wav", sine_wav(100));
  write_bytes(base_ / "outside.wav", sine_wav(8192));
  const std::string inside = library_file("samples/in.wav", sine_wav(8192));
  fs::create_directories(base_ / "data" / platform::APPLICATION_IDENTIFIER / "library-other");
  write_bytes(base_ / "data" / platform::APPLICATION_IDENTIFIER / "library-other" / "x.wav",
              sine_wav(8192));
  auto import = [&](const std::string& path, int slot_number, Json method = nullptr) {
    Json args = {{"kind", "sample"}, {"slot", slot_number}, {"path", path}};
    if (!method.is_null()) args["method"] = method;
    return error_of("storage_import_wav", args);
  };

  EXPECT_EQ(import(inside, 1, "sharp"), "unknown table method 'sharp'");
  EXPECT_EQ(import((base_ / "outside.wav").string(), 1), "file must be inside the library folder");
  // This path climbs out through ".." to a sibling folder, so the check has to look past the
  // literal path text.
  EXPECT_EQ(import((library() / ".." / "library-other" / "x.wav").string(), 1),
            "file must be inside the library folder");
  EXPECT_EQ(import((library() / "samples" / "gone.wav").string(), 1),
            "source not found: No such file or directory (os error 2)");
  // The name is not cut at the NUL and taken as in.wav; it is not found.
  EXPECT_EQ(import(inside + std::string(1, '\0') + "x", 1),
            "source not found: No such file or directory (os error 2)");
  // rfind at position 0 checks that the error starts with "not a RIFF".
  EXPECT_EQ(import(library_file("samples/noise.wav", Bytes{1, 2, 3}), 1).rfind("not a RIFF", 0),
            0u);
  EXPECT_EQ(import(inside, 11), "slot must be 1-10, got 11");
  EXPECT_EQ(error_of("storage_import_wav", {{"kind", "Sample"}, {"slot", 1}, {"path", inside}}),
            "unknown storage kind: Sample");
  // Nothing was written: the old file stays and no event was sent.
  EXPECT_EQ(names_in(slot1), (std::set<std::string>{"old.wav"}));
  EXPECT_TRUE(events_.take().empty());
}

TEST_F(SlotCommands, AFailedVerifyKeepsTheOldFileAndLeavesNoPartialOne) {
  const fs::path slot2 = slot("TABLE", 2);
  const Bytes old = sine_wav(8192, 48000, 110.0f);
  write_bytes(slot2 / "old.wav", old);
  write_bytes(slot2 / "._old.wav", Bytes{0});
  const std::string source = library_file("tables/new.wav", sine_wav(8192));

  // With this device the read-back differs at offset 0, so the verify fails.
  FaultyDevice device = corrupting_device();
  Result<std::string> imported =
      import_wav_into_slot(app_, "table", 2, source, std::nullopt, device);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error(),
            "verify mismatch near offset 0 (removed the broken file — try again)");
  // The old WAV and its companion survive, and no file for new.wav remains.
  EXPECT_EQ(names_in(slot2), (std::set<std::string>{"._old.wav", "old.wav"}));
  EXPECT_EQ(read_bytes(slot2 / "old.wav"), old);
  auto steps = events_.progress();
  ASSERT_EQ(steps.size(), 3u);  // write 0, write all, verify 0: then the mismatch
  EXPECT_EQ(std::get<0>(steps.back()), "verify");
  EXPECT_EQ(std::get<1>(steps.back()), 0u);
}

// Two exports of one slot get distinct names: the .WAV extension is lowercased and the second copy
// gets " (1)".
TEST_F(SlotCommands, ExportCopiesTheSlotFileUnderAFreeName) {
  const Bytes file = sine_wav(3000, 24000);
  write_bytes(slot("SAMPLE", 4) / "Kick drum.WAV", file);
  write_bytes(slot("SAMPLE", 4) / "._Kick drum.WAV", Bytes{0});

  Json first = result_of("storage_export_slot", {{"kind", "sample"}, {"slot", 4}});
  Json second = result_of("storage_export_slot", {{"kind", "sample"}, {"slot", 4}});
  EXPECT_EQ(first, (library() / "samples" / "Kick drum.wav").string());
  EXPECT_EQ(second, (library() / "samples" / "Kick drum (1).wav").string());
  EXPECT_EQ(read_bytes(second.get<std::string>()), file);
  // Export only copies: the slot keeps both files, and the "._" companion is not the one copied.
  EXPECT_EQ(names_in(slot("SAMPLE", 4)),
            (std::set<std::string>{"._Kick drum.WAV", "Kick drum.WAV"}));

  fs::remove_all(slot("SAMPLE", 5));
  EXPECT_EQ(error_of("storage_export_slot", {{"kind", "sample"}, {"slot", 5}}),
            "slot 5 folder is missing");
  // A slot holding only a companion counts as having no WAV.
  write_bytes(slot("SAMPLE", 6) / "._only.wav", file);
  EXPECT_EQ(error_of("storage_export_slot", {{"kind", "sample"}, {"slot", 6}}),
            "no .wav in slot 6");
  EXPECT_EQ(error_of("storage_export_slot", {{"kind", "sample"}, {"slot", 0}}),
            "slot must be 1-10, got 0");
}

// A name the drive holds (up to 255 characters, any control character) would fail or
// hide once copied: the copy gets one the local folders take, again and again.
TEST_F(SlotCommands, ExportNamesTheCopySoTheLocalFolderTakesItEveryTime) {
  struct Case {
    std::string on_drive, first, second;
  };
  const std::string long_stem(250, 'w');
  // The long stem is expected cut to LOCAL_STEM_MAX_BYTES.
  const std::string cut(LOCAL_STEM_MAX_BYTES, 'w');
  // Each case gives the drive name, then the first and second export names: control characters
  // become underscores and a leading dot is replaced, so the copy does not hide.
  const std::vector<Case> cases = {
      {long_stem + ".wav", cut + ".wav", cut + " (1).wav"},
      {"line\nbreak\x07.wav", "line_break_.wav", "line_break_ (1).wav"},
      {".hidden.wav", "_hidden.wav", "_hidden (1).wav"},
  };
  // Also serves as the slot number, 1 to 3, one per case.
  std::uint8_t n = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    write_bytes(slot("TABLE", n) / c.on_drive, sine_wav(100));
    for (const std::string& expected : {c.first, c.second}) {
      Answer exported = call("storage_export_slot", {{"kind", "table"}, {"slot", n}});
      ASSERT_TRUE(exported.ok) << exported.error();
      EXPECT_EQ(exported.value, (library() / "tables" / expected).string());
    }
    ++n;
  }
  // Three cases exported twice each make six files, and the local listing shows every one.
  EXPECT_EQ(result_of("storage_local_list", {{"kind", "table"}}).size(), 6u);
}

TEST_F(SlotCommands, DeleteRemovesEveryWavFileInPathOrder) {
  const fs::path slot8 = slot("TABLE", 8);
  for (const char* name : {"b.wav", "a.wav", "._a.wav", "notes.txt", "._notes.txt"}) {
    write_text(slot8 / name, "x");
  }
  // Only .wav names are reported, companions included, sorted by path: "._a.wav" comes before
  // "a.wav" because '.' sorts before 'a'.
  EXPECT_EQ(result_of("storage_delete_slot", {{"kind", "table"}, {"slot", 8}}),
            Json::array({"._a.wav", "a.wav", "b.wav"}));
  EXPECT_EQ(names_in(slot8), (std::set<std::string>{"notes.txt"}));

  fs::remove_all(slot8);
  // A missing slot folder gives an empty deletion, not an error as export does.
  EXPECT_EQ(result_of("storage_delete_slot", {{"kind", "table"}, {"slot", 8}}), Json::array());
  EXPECT_EQ(error_of("storage_delete_slot", {{"kind", "table"}, {"slot", 11}}),
            "slot must be 1-10, got 11");
}

// A file the drive will not let go of is a failed delete, never a listed removal.
TEST_F(SlotCommands, DeleteThatCannotRemoveAFileFailsAndSaysWhy) {
  const fs::path slot3 = slot("SAMPLE", 3);
  write_bytes(slot3 / "kick.wav", sine_wav(1000));
  // Without write permission on the folder, unlinking kick.wav fails with os error 13.
  fs::permissions(slot3, fs::perms(0555));
  const std::string answer = as_ordinary_user(base_, [] {
    auto removed = storage_delete_slot("sample", 3);
    // Both outcomes become text, so one comparison catches a wrong success as well as a wrong
    // error.
    return removed ? "removed " + Json(*removed).dump() : removed.error();
  });
  // Permissions come back before the checks, so the folder can still be removed if they fail.
  fs::permissions(slot3, fs::perms(0755));
  EXPECT_EQ(answer, "remove failed: Permission denied (os error 13)");
  EXPECT_EQ(names_in(slot3), (std::set<std::string>{"kick.wav"}));
}

}  // namespace
}  // namespace vesparo::testing
