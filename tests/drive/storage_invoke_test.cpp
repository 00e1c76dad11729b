// The headless host against the simulated pedal program in storage mode: a WAV file of
// the library placed into table slot 3, with its progress events, then listed.

#include "support/invoke_process.hpp"
#include "support/pedalsim_process.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A 16-bit mono file of `frames` frames at 48 kHz.
std::vector<char> wav(std::uint32_t frames) {
  // Each frame is a 330 Hz sine of amplitude 9000, written as 2 little-endian bytes. The cast goes
  // through int16 first, so negative samples keep their two's-complement bits in the uint16.
  std::vector<std::uint8_t> samples;
  for (std::uint32_t i = 0; i < frames; ++i) {
    vesparo::fixture::put_le(samples,
                             static_cast<std::uint16_t>(static_cast<std::int16_t>(
                                 9000 * std::sin(2 * 3.14159265 * 330.0 * i / 48000.0))),
                             2);
  }
  // The RIFF builder is given default fmt fields. The bytes are then copied into chars because
  // ofstream::write takes char data.
  const auto bytes = vesparo::fixture::Riff().fmt({}).data(samples).bytes();
  return {bytes.begin(), bytes.end()};
}

// Each test gets a fresh temporary folder with the simulated pedal already running in storage mode
// under dir_/pedal. Every host run is pointed at that same pedal folder.
class StorageThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means the folder could not be made. An ASSERT in SetUp then skips the test
    // body.
    dir_ = vesparo::testing::make_temporary_folder("vesparo-host");
    ASSERT_FALSE(dir_.empty());
    // The simulated pedal as its own program, started in storage mode.
    pedal_.emplace(PEDALSIM_PATH, dir_ / "pedal", std::vector<std::string>{"--storage"});
    ASSERT_TRUE(pedal_->ready()) << "pedalsim did not start";
  }

  // The PedalsimProcess is destroyed before the folder it was started in is removed.
  void TearDown() override {
    pedal_.reset();
    fs::remove_all(dir_);
  }

  // Runs the headless host once, feeding it the given request lines, with app data under dir_/data
  // and VESPARO_SIMULATOR naming the pedal folder. A non-zero exit status fails the test, but the
  // output lines are still returned for further checks.
  std::vector<std::string> run_host(const std::vector<std::string>& lines) {
    vesparo::testing::HostOutput output = vesparo::testing::run_invoke(
        VESPARO_INVOKE_PATH, dir_, lines, {"--app-data", (dir_ / "data").string()},
        {{"VESPARO_SIMULATOR", (dir_ / "pedal").string()}});
    EXPECT_EQ(output.status, 0);
    return output.lines;
  }

  fs::path dir_;
  // Held in an optional so it can be built in SetUp once the folder exists, and ended explicitly
  // in TearDown.
  std::optional<vesparo::testing::PedalsimProcess> pedal_;
};

TEST_F(StorageThroughTheHost, ImportsAWavIntoTableSlotThreeAndListsIt) {
  // The source sits in the library's tables folder inside the same app data folder the host is
  // given.
  const fs::path source = dir_ / "data" / "library" / "tables" / "Pad sweep.wav";
  fs::create_directories(source.parent_path());
  {
    // 6000 frames is not the table size. Slicing turns it into 64×128 = 8192 frames, which is why
    // the answer says "6000smp → 64×128" and the listing reports 8192 frames.
    const std::vector<char> bytes = wav(6000);
    std::ofstream(source, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Both requests go to a single host run, so the listing already sees the import.
  const Json import = {
      {"cmd", "storage_import_wav"},
      {"args", {{"kind", "table"}, {"slot", 3}, {"path", source.string()}, {"method", "slice"}}}};
  const Json list = {{"cmd", "storage_slots"}, {"args", {{"kind", "table"}}}};
  std::vector<std::string> out = run_host({import.dump(), list.dump()});

  // 8192 frames of 16-bit samples and the 44-byte header: one chunk each way.
  const std::string total = std::to_string(8192 * 2 + 44);
  const std::vector<std::string> expected_events = {
      R"({"event":"storage://progress","payload":{"phase":"write","done":0,"total":)" + total +
          "}}",
      R"({"event":"storage://progress","payload":{"phase":"write","done":)" + total +
          R"(,"total":)" + total + "}}",
      R"({"event":"storage://progress","payload":{"phase":"verify","done":0,"total":)" + total +
          "}}",
      R"({"event":"storage://progress","payload":{"phase":"verify","done":)" + total +
          R"(,"total":)" + total + "}}",
  };
  // Four progress lines, then the import's answer, then the listing's answer, for six lines in
  // all. A total of 8192×2+44 = 16428 bytes gives events only at 0 and at the total.
  ASSERT_EQ(out.size(), expected_events.size() + 2) << ::testing::PrintToString(out);
  for (std::size_t i = 0; i < expected_events.size(); ++i) EXPECT_EQ(out[i], expected_events[i]);
  EXPECT_EQ(out[4], R"({"ok":"Pad_sweep.wav — sliced 6000smp → 64×128"})");

  // The listing holds ten slots numbered from 1, so slot 3 is at index 2.
  Json slots = Json::parse(out[5])["ok"];
  ASSERT_EQ(slots.size(), 10u);
  EXPECT_EQ(slots[2]["slot"], 3);
  // The space in "Pad sweep.wav" becomes an underscore in the placed name.
  EXPECT_EQ(slots[2]["wav"]["file_name"], "Pad_sweep.wav");
  EXPECT_EQ(slots[2]["wav"]["frames"], 8192);
  EXPECT_EQ(slots[2]["wav"]["valid"], true);
  EXPECT_EQ(slots[2]["wav"]["detail"], "64×128");
  EXPECT_EQ(slots[2]["extra_files"], Json::array());
  EXPECT_TRUE(fs::exists(dir_ / "pedal" / "drive" / "TABLE" / "TABLE3" / "Pad_sweep.wav"));
}

// Two starts on one data folder: the second says so and ends, and the first, which
// goes on writing the drive, finds its files whole.
TEST_F(StorageThroughTheHost, ASecondHostOnTheSameDataFolderSaysSoAndLeavesTheFirstAlone) {
  const fs::path source = dir_ / "data" / "library" / "tables" / "t.wav";
  fs::create_directories(source.parent_path());
  {
    // This file already has 8192 frames, and no method is given, so the host answers "accepted
    // as-is".
    const std::vector<char> bytes = wav(8192);
    std::ofstream(source, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Each request is one JSON line ending in a newline, since the first host reads them from a pipe
  // that stays open between requests.
  const auto import_into = [&](int slot) {
    return Json{{"cmd", "storage_import_wav"},
                {"args", {{"kind", "table"}, {"slot", slot}, {"path", source.string()}}}}
               .dump() +
           "\n";
  };
  using vesparo::testing::ChildOptions;
  using vesparo::testing::ChildProcess;
  using vesparo::testing::Stream;
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"VESPARO_SIMULATOR", (dir_ / "pedal").string()}};
  // The first host keeps running with its input open, so it holds the data folder while the second
  // one starts.
  ChildProcess first({VESPARO_INVOKE_PATH, "--app-data", (dir_ / "data").string()},
                     ChildOptions{.input = Stream::piped(), .environment = environment});
  ASSERT_TRUE(first.write_input(import_into(1)));
  std::optional<std::string> answer;
  // Progress event lines are skipped until the answer line arrives. An empty read ends the loop
  // and is caught by the ASSERT that follows.
  while ((answer = first.read_line()) && answer->starts_with(R"({"event")")) {
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"({"ok":"t.wav — accepted as-is"})");

  // errors_to_output merges the second host's error output into what read_all returns, so the
  // refusal message can be compared.
  ChildProcess second(
      {VESPARO_INVOKE_PATH, "--app-data", (dir_ / "data").string()},
      ChildOptions{.input = Stream::piped(), .errors_to_output = true, .environment = environment});
  // It may refuse before it reads this; either way it must not write the slot.
  second.write_input(import_into(2));
  // Closing the input lets the second host end even if it did get to read the request.
  second.close_input();
  EXPECT_EQ(second.read_all(),
            "vesparo-invoke: another VESPARO Librarian is already running with the data folder " +
                (dir_ / "data").string() + "\n");
  EXPECT_EQ(second.wait(), 1);

  // The first host still serves requests after the second one has left.
  ASSERT_TRUE(first.write_input(import_into(3)));
  while ((answer = first.read_line()) && answer->starts_with(R"({"event")")) {
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"({"ok":"t.wav — accepted as-is"})");
  EXPECT_EQ(first.wait(), 0);

  const fs::path table = dir_ / "pedal" / "drive" / "TABLE";
  // Slots 1 and 3 each hold a byte-for-byte copy of the source file. Slot 2, which the refused
  // host was asked to write, holds nothing.
  for (const char* slot : {"TABLE1", "TABLE3"}) {
    std::ifstream placed(table / slot / "t.wav", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(placed)), {});
    EXPECT_EQ(bytes, wav(8192)) << slot;
  }
  EXPECT_FALSE(fs::exists(table / "TABLE2" / "t.wav"));

  // Once the first has ended, the data folder is free again.
  EXPECT_EQ(run_host({}), std::vector<std::string>{});
}

// What killed runs left is removed at once by the one program on the data folder: the
// library's temporaries and unfinished backups at start, the drive's when it is found.
TEST_F(StorageThroughTheHost, TheOneHostOnTheDataFolderRemovesFreshLeftoversAtOnce) {
  // Leftovers are laid out as follows. There are .vesparo-*.tmp temporaries in the library root
  // and in a subfolder, and a .backup-* folder. There is also a temporary in a drive slot, plus
  // kept.wav, which is an ordinary file and must survive.
  const fs::path library = dir_ / "data" / "library";
  const fs::path slot = dir_ / "pedal" / "drive" / "SAMPLE" / "SAMPLE1";
  for (const fs::path& leftover :
       {library / ".vesparo-0123456789abcdef.tmp", library / "samples" / ".vesparo-00aa.tmp",
        library / ".backup-20260101-000000" / "manifest.json", slot / ".vesparo-00bb.tmp",
        slot / "kept.wav"}) {
    fs::create_directories(leftover.parent_path());
    std::ofstream(leftover) << "x";
  }
  // One msc_status request is enough. An answer starting with {"ok":{ means the drive was found,
  // and finding it is what triggers the drive-side clean-up.
  const std::vector<std::string> out = run_host({R"({"cmd":"msc_status","args":{}})"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].starts_with(R"({"ok":{)")) << out[0];
  EXPECT_FALSE(fs::exists(library / ".vesparo-0123456789abcdef.tmp"));
  EXPECT_FALSE(fs::exists(library / "samples" / ".vesparo-00aa.tmp"));
  // The whole backup folder goes, not only its manifest.
  EXPECT_FALSE(fs::exists(library / ".backup-20260101-000000"));
  EXPECT_FALSE(fs::exists(slot / ".vesparo-00bb.tmp"));
  EXPECT_TRUE(fs::exists(slot / "kept.wav"));
}

}  // namespace
