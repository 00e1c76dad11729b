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
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A 16-bit mono file of `frames` frames at 48 kHz.
std::vector<char> wav(std::uint32_t frames) {
  std::vector<std::uint8_t> samples;
  for (std::uint32_t i = 0; i < frames; ++i) {
    vesparo::fixture::put_le(samples,
                             static_cast<std::uint16_t>(static_cast<std::int16_t>(
                                 9000 * std::sin(2 * 3.14159265 * 330.0 * i / 48000.0))),
                             2);
  }
  const auto bytes = vesparo::fixture::Riff().fmt({}).data(samples).bytes();
  return {bytes.begin(), bytes.end()};
}

class StorageThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vesparo::testing::make_temporary_folder("vesparo-host");
    ASSERT_FALSE(dir_.empty());
    // The simulated pedal as its own program, started in storage mode.
    pedal_.emplace(PEDALSIM_PATH, dir_ / "pedal", std::vector<std::string>{"--storage"});
    ASSERT_TRUE(pedal_->ready()) << "pedalsim did not start";
  }

  void TearDown() override {
    pedal_.reset();
    fs::remove_all(dir_);
  }

  std::vector<std::string> run_host(const std::vector<std::string>& lines) {
    vesparo::testing::HostOutput output = vesparo::testing::run_invoke(
        VESPARO_INVOKE_PATH, dir_, lines, {"--app-data", (dir_ / "data").string()},
        {{"VESPARO_SIMULATOR", (dir_ / "pedal").string()}});
    EXPECT_EQ(output.status, 0);
    return output.lines;
  }

  fs::path dir_;
  std::optional<vesparo::testing::PedalsimProcess> pedal_;
};

TEST_F(StorageThroughTheHost, ImportsAWavIntoTableSlotThreeAndListsIt) {
  const fs::path source = dir_ / "data" / "library" / "tables" / "Pad sweep.wav";
  fs::create_directories(source.parent_path());
  {
    const std::vector<char> bytes = wav(6000);
    std::ofstream(source, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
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
  ASSERT_EQ(out.size(), expected_events.size() + 2) << ::testing::PrintToString(out);
  for (std::size_t i = 0; i < expected_events.size(); ++i) EXPECT_EQ(out[i], expected_events[i]);
  EXPECT_EQ(out[4], R"({"ok":"Pad_sweep.wav — sliced 6000smp → 64×128"})");

  Json slots = Json::parse(out[5])["ok"];
  ASSERT_EQ(slots.size(), 10u);
  EXPECT_EQ(slots[2]["slot"], 3);
  EXPECT_EQ(slots[2]["wav"]["file_name"], "Pad_sweep.wav");
  EXPECT_EQ(slots[2]["wav"]["frames"], 8192);
  EXPECT_EQ(slots[2]["wav"]["valid"], true);
  EXPECT_EQ(slots[2]["wav"]["detail"], "64×128");
  EXPECT_EQ(slots[2]["extra_files"], Json::array());
  EXPECT_TRUE(fs::exists(dir_ / "pedal" / "drive" / "TABLE" / "TABLE3" / "Pad_sweep.wav"));
}

}  // namespace
