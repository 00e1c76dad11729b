// Six-gigabyte files handed to every command that takes a path, and found by the backup
// listing, through the headless host: each answers with its usual text while the host's
// peak memory stays small. So do small files that declare an absurd sample rate. The
// files are sparse, so they cost no disk space: one is all zeros, one is a WAV header of
// a long stereo recording, one a firmware header; silence or zeros follow.

#include "support/measured_host.hpp"
#include "support/pedalsim_process.hpp"
#include "support/sparse_files.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesparo::testing::firmware_header;
using vesparo::testing::recording_header;
using vesparo::testing::SIX_GIB;
using vesparo::testing::write_sparse;

// The 6 GiB test files are some 64 times this limit (100,000,000 / 1024 = 97656 KiB), so a host
// that held any of them in memory would fail the peak check in answers.
constexpr std::uint64_t PEAK_LIMIT_KIB = 100'000'000 / 1024;

// Builds one request line: the command under "cmd" and its arguments under "args".
Json request(const std::string& command, Json arguments) {
  return Json{{"cmd", command}, {"args", std::move(arguments)}};
}

// The note the recording gets as a wavetable when no conversion method is chosen; the length it
// quotes is the header's frame count.
const std::string AUTO_LENGTH_TEXT =
    "length 1073741823: accepts exactly 8192/16384 samples or 2048×N wavetables (choose Slice "
    "or Pitch to convert any audio)";
// Shared by the drop, listing and slot-import tests, so all three must describe the converted
// recording in the same words.
const std::string RECORDING_AS_SAMPLE =
    "2ch→mono・decimated 1/2 (FIR)・trimmed to first 172032 samples・pitch not found";

class HugeFiles : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body. The simulator keeps its drive under the temporary
  // folder, and library_ is only a path: nothing here creates it.
  void SetUp() override {
    dir_ = vesparo::testing::make_temporary_folder("vesparo-huge");
    ASSERT_FALSE(dir_.empty());
    library_ = dir_ / "data" / "library";
    pedal_.emplace(PEDALSIM_PATH, dir_ / "pedal", std::vector<std::string>{"--storage"});
    ASSERT_TRUE(pedal_->ready()) << "pedalsim did not start";
  }

  // The simulator is destroyed before the folder it was given is removed.
  void TearDown() override {
    pedal_.reset();
    fs::remove_all(dir_);
  }

  // The answers (events left out) of one host run, each request answered, with the
  // host's peak memory checked.
  std::vector<Json> answers(const std::vector<Json>& requests) {
    std::vector<std::string> lines;
    // Each request becomes one serialized line, fed to the host in order.
    for (const auto& r : requests) lines.push_back(r.dump());
    // The host gets its app data and the simulator's folder inside the temporary folder, with its
    // error output in err.txt; the run reports exit status, peak memory in KiB and the lines
    // printed.
    vesparo::testing::MeasuredHostRun run = vesparo::testing::run_invoke_measured(
        VESPARO_INVOKE_PATH, lines, {"--app-data", (dir_ / "data").string()},
        {{"VESPARO_SIMULATOR", (dir_ / "pedal").string()}}, dir_ / "err.txt");
    EXPECT_EQ(run.status, 0);
    // A zero peak would mean nothing was measured, and the upper bound would then pass for
    // nothing.
    EXPECT_GT(run.peak_kib, 0u);
    EXPECT_LT(run.peak_kib, PEAK_LIMIT_KIB) << "peak memory in KiB";
    std::vector<Json> found;
    for (const auto& line : run.lines) {
      Json parsed = Json::parse(line);
      // Lines with an "event" member are not answers and are skipped.
      if (!parsed.contains("event")) found.push_back(std::move(parsed));
    }
    EXPECT_EQ(found.size(), requests.size()) << ::testing::PrintToString(run.lines);
    // Padding or cutting to the request count keeps out[i] in range after a failed count check, so
    // later checks report instead of indexing past the end; padded entries are null.
    found.resize(requests.size());
    return found;
  }

  fs::path dir_;
  fs::path library_;
  std::optional<vesparo::testing::PedalsimProcess> pedal_;
};

// Four sparse 6 GiB files, the recording dropped twice with different kinds, go through one
// import_dropped call, and each item must be judged without the host holding the file in memory.
TEST_F(HugeFiles, DropsOfEveryKindAreJudgedFromWhatTheirCheckNeeds) {
  const fs::path drops = dir_ / "drops";
  write_sparse(drops / "zeros.vps", {});
  write_sparse(drops / "zeros.wav", {});
  write_sparse(drops / "zeros.bin", {});
  write_sparse(drops / "recording.wav", recording_header());
  const Json items = Json::array({
      {{"path", (drops / "zeros.vps").string()}, {"kind", "preset"}},
      {{"path", (drops / "zeros.wav").string()}, {"kind", "sample"}},
      {{"path", (drops / "recording.wav").string()}, {"kind", "sample"}},
      {{"path", (drops / "recording.wav").string()}, {"kind", "table"}},
      {{"path", (drops / "zeros.bin").string()}, {"kind", "firmware"}},
  });
  const std::vector<Json> out = answers({request("import_dropped", {{"items", items}})});

  ASSERT_TRUE(out[0].contains("ok")) << out[0];
  const Json& results = out[0]["ok"];
  // One result per dropped item, in the order given.
  ASSERT_EQ(results.size(), 5u);
  struct Expected {
    bool ok;
    Json saved;
    std::string note;
  };
  // The preset is refused by its size (6442450944 is SIX_GIB), the zero WAV by its missing RIFF
  // header, the firmware by size; the recording is kept under both kinds, as a converted sample
  // and as a table copied but not importable.
  const Expected expected[] = {
      {false, nullptr, "not a preset (.vps must be exactly 256 bytes, got 6442450944)"},
      {false, nullptr, "not a valid WAV: not a RIFF/WAVE file"},
      {true, "recording.wav", RECORDING_AS_SAMPLE},
      {true, "recording.wav", "copied — not importable yet: " + AUTO_LENGTH_TEXT},
      {false, nullptr, "too large for a firmware image (6442450944 bytes, at most 23592968)"},
  };
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i]["ok"], expected[i].ok) << i;
    EXPECT_EQ(results[i]["saved"], expected[i].saved) << i;
    EXPECT_EQ(results[i]["note"], expected[i].note) << i;
  }

  // The recording was copied whole, byte for byte where it holds anything.
  for (const char* folder : {"samples", "tables"}) {
    const fs::path copy = library_ / folder / "recording.wav";
    ASSERT_TRUE(fs::exists(copy)) << folder;
    // Full length shows the copy was not cut short; reading only the 44-byte header keeps the
    // check itself away from the 6 GiB.
    EXPECT_EQ(fs::file_size(copy), SIX_GIB);
    std::vector<char> head(44);
    std::ifstream(copy, std::ios::binary).read(head.data(), 44);
    EXPECT_EQ(head, recording_header());
  }
  // The refused preset leaves nothing at the library root.
  EXPECT_FALSE(fs::exists(library_ / "zeros.vps"));
  // fs::is_empty throws on a missing path, so this also requires the firmware folder to exist
  // while holding nothing from the refused image.
  EXPECT_TRUE(fs::is_empty(library_ / "firmware"));
}

// Files placed straight in the library are listed with their real size and header fields; the
// table folder is listed both with no method and with slice.
TEST_F(HugeFiles, LocalListsShowTheFilesSizeAndHeader) {
  write_sparse(library_ / "samples" / "recording.wav", recording_header());
  write_sparse(library_ / "samples" / "zeros.wav", {});
  write_sparse(library_ / "tables" / "recording.wav", recording_header());
  write_sparse(library_ / "firmware" / "zeros.bin", {});
  write_sparse(library_ / "firmware" / "app.bin", firmware_header());
  const std::vector<Json> out = answers({
      request("storage_local_list", {{"kind", "sample"}}),
      request("storage_local_list", {{"kind", "table"}}),
      request("storage_local_list", {{"kind", "table"}, {"method", "slice"}}),
      request("storage_fw_local_list", Json::object()),
  });

  // Returns a copy of the entry with that file name, or null when none has it.
  auto entry_named = [](const Json& list, const std::string& name) {
    for (const auto& entry : list) {
      if (entry["file_name"] == name) return entry;
    }
    return Json();
  };
  const Json samples = out[0]["ok"];
  ASSERT_EQ(samples.size(), 2u) << out[0];
  const Json recording = entry_named(samples, "recording.wav");
  EXPECT_EQ(recording["size"], SIX_GIB);
  EXPECT_EQ(recording["channels"], 2);
  EXPECT_EQ(recording["sample_rate"], 48000);
  EXPECT_EQ(recording["bits"], 16);
  // 1073741823 is well below the roughly 1.6 billion four-byte stereo 16-bit frames that 6 GiB
  // would hold, so the count is not derived from the file's length.
  EXPECT_EQ(recording["frames"], 1073741823u);
  EXPECT_EQ(recording["importable"], true);
  EXPECT_EQ(recording["note"], RECORDING_AS_SAMPLE);
  EXPECT_EQ(recording["converted"], true);
  const Json zeros = entry_named(samples, "zeros.wav");
  EXPECT_EQ(zeros["size"], SIX_GIB);
  // An unreadable WAV is still listed, with zero frames and the parse error as its note.
  EXPECT_EQ(zeros["frames"], 0);
  EXPECT_EQ(zeros["importable"], false);
  EXPECT_EQ(zeros["note"], "not a RIFF/WAVE file");

  ASSERT_EQ(out[1]["ok"].size(), 1u) << out[1];
  EXPECT_EQ(out[1]["ok"][0]["note"], AUTO_LENGTH_TEXT);
  ASSERT_EQ(out[2]["ok"].size(), 1u) << out[2];
  // With slice chosen, the same recording is refused by its length against a 33554432-sample limit
  // instead of the auto-length rule.
  EXPECT_EQ(out[2]["ok"][0]["note"], "too long to convert (1073741823 samples, limit 33554432)");

  const Json firmware = out[3]["ok"];
  ASSERT_EQ(firmware.size(), 2u) << out[3];
  // Expected in this order, app.bin first, although zeros.bin was written first.
  EXPECT_EQ(firmware[0]["file_name"], "app.bin");
  EXPECT_EQ(firmware[0]["size"], SIX_GIB);
  EXPECT_EQ(firmware[0]["valid"], false);
  // The payload quoted is eight bytes short of the file size.
  EXPECT_EQ(firmware[0]["detail"], "payload 6442450936 bytes exceeds the app area limit (1966080)");
  EXPECT_EQ(firmware[1]["file_name"], "zeros.bin");
  EXPECT_EQ(firmware[1]["size"], SIX_GIB);
  // The all-zero image is refused on its first bytes, not on its 6 GiB size.
  EXPECT_EQ(firmware[1]["detail"], "bad magic (00 00 00 00 ≠ 87 77 EF FC)");
}

// Each command reads a 6 GiB file from the library; only the sample import succeeds, and its
// converted file lands in slot 1 of the simulator's drive.
TEST_F(HugeFiles, SlotImportsAndFirmwareInstallsReadOnlyWhatTheyNeed) {
  const fs::path recording = library_ / "samples" / "recording.wav";
  const fs::path zeros = library_ / "tables" / "zeros.wav";
  const fs::path app = library_ / "firmware" / "app.bin";
  const fs::path blank = library_ / "firmware" / "blank.bin";
  write_sparse(recording, recording_header());
  write_sparse(zeros, {});
  write_sparse(app, firmware_header());
  write_sparse(blank, {});
  const std::vector<Json> out = answers({
      request("storage_import_wav",
              {{"kind", "sample"}, {"slot", 1}, {"path", recording.string()}}),
      request("storage_import_wav", {{"kind", "table"}, {"slot", 2}, {"path", zeros.string()}}),
      request("storage_fw_install", {{"path", app.string()}}),
      request("storage_fw_install", {{"path", blank.string()}}),
  });
  EXPECT_EQ(out[0], Json({{"ok", "recording.wav — " + RECORDING_AS_SAMPLE}}));
  // The zero file is refused as a table with the same text the listing gives as its note.
  EXPECT_EQ(out[1], Json({{"err", "not a RIFF/WAVE file"}}));
  // Install refuses with exactly the detail the firmware listing gives for the same file.
  EXPECT_EQ(out[2],
            Json({{"err", "payload 6442450936 bytes exceeds the app area limit (1966080)"}}));
  EXPECT_EQ(out[3], Json({{"err", "bad magic (00 00 00 00 ≠ 87 77 EF FC)"}}));
  EXPECT_TRUE(fs::exists(dir_ / "pedal" / "drive" / "SAMPLE" / "SAMPLE1" / "recording.wav"));
}

TEST_F(HugeFiles, BackupListingLeavesOutAnOversizedManifest) {
  // A 6 GiB manifest, "{" followed by zeros, is left out of the list rather than read; the small
  // one is listed with its raw text, "{}" as a string and not a parsed object.
  write_sparse(library_ / "backups" / "huge" / "manifest.json", {'{'});
  fs::create_directories(library_ / "backups" / "small");
  std::ofstream(library_ / "backups" / "small" / "manifest.json") << "{}";
  const std::vector<Json> out = answers({request("backup_list", Json::object())});
  ASSERT_TRUE(out[0].contains("ok")) << out[0];
  ASSERT_EQ(out[0]["ok"].size(), 1u) << out[0];
  EXPECT_EQ(out[0]["ok"][0]["dir_name"], "small");
  EXPECT_EQ(out[0]["ok"][0]["manifest"], "{}");
}

// A 4.8 KB file of 16-bit mono samples declaring `rate`.
std::vector<char> small_wav(std::uint32_t rate) {
  std::vector<std::uint8_t> samples;
  // 4800 one-byte values (i * 37 wrapping modulo 256) make 2400 16-bit frames; only the declared
  // rate matters.
  for (int i = 0; i < 4800; ++i) samples.push_back(static_cast<std::uint8_t>(i * 37));
  // Only the rate is set; every other format field is the fixture's default.
  const auto bytes = vesparo::fixture::Riff().fmt({.rate = rate}).data(samples).bytes();
  return {bytes.begin(), bytes.end()};
}

// Per folder, three copies at 4294967295 Hz, the largest 32-bit value, and one at 0 Hz; each must
// be refused from its header's rate.
TEST_F(HugeFiles, AbsurdSampleRatesAreRefusedBeforeAnyWork) {
  for (const char* folder : {"samples", "tables"}) {
    for (int copy = 0; copy < 3; ++copy) {
      fs::create_directories(library_ / folder);
      const std::vector<char> wav = small_wav(4294967295u);
      std::ofstream(library_ / folder / ("fast" + std::to_string(copy) + ".wav"), std::ios::binary)
          .write(wav.data(), static_cast<std::streamsize>(wav.size()));
    }
    // 0 Hz lies below the allowed range just as 4294967295 lies above it.
    const std::vector<char> still = small_wav(0);
    std::ofstream(library_ / folder / "still.wav", std::ios::binary)
        .write(still.data(), static_cast<std::streamsize>(still.size()));
  }
  const std::vector<Json> out = answers({
      request("storage_local_list", {{"kind", "sample"}}),
      request("storage_local_list", {{"kind", "table"}, {"method", "pitch"}}),
      request("storage_import_wav", {{"kind", "sample"},
                                     {"slot", 1},
                                     {"path", (library_ / "samples" / "fast0.wav").string()}}),
  });
  for (std::size_t list = 0; list < 2; ++list) {
    // Four entries per list: the three fast copies and still.wav.
    ASSERT_EQ(out[list]["ok"].size(), 4u) << out[list];
    for (const Json& entry : out[list]["ok"]) {
      const std::string rate = entry["file_name"] == "still.wav" ? "0" : "4294967295";
      EXPECT_EQ(entry["importable"], false);
      EXPECT_EQ(entry["note"], "unsupported sample rate (" + rate + "Hz, must be 1-768000Hz)");
    }
  }
  // The slot import refuses with the listing's note as its error.
  EXPECT_EQ(out[2], Json({{"err", "unsupported sample rate (4294967295Hz, must be 1-768000Hz)"}}));
}

}  // namespace
