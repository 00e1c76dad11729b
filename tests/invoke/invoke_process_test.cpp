// vesparo-invoke as a process: request lines in, answer and event lines out.

#include "support/invoke_process.hpp"
#include "lib/commands/request_size.hpp"
#include "pedalsim/simulator.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class InvokeProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vesparo::testing::make_temporary_folder("vesparo-invoke");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the host over the given lines; its exit status and its output lines. Without
  // --app-data the host takes the user's data folder, which other tests running at the
  // same time would hold: each test has its own.
  vesparo::testing::HostOutput run(
      const std::vector<std::string>& lines, const std::vector<std::string>& arguments = {},
      std::vector<std::pair<std::string, std::string>> environment = {}) {
    environment.emplace_back("XDG_DATA_HOME", (dir_ / "user-data").string());
    return vesparo::testing::run_invoke(VESPARO_INVOKE_PATH, dir_, lines, arguments, environment);
  }

  fs::path dir_;
};

TEST_F(InvokeProcess, AnswersEachLineInOrder) {
  const auto [status, out] = run(
      {
          R"({"cmd":"no_such_command"})",
          "not json",
          "",
          R"(["cmd"])",
          R"({"cmd":"preset_read","args":{"slot":256}})",
          R"({"cmd":"preset_read","args":{"slot":1,"slot":2}})",
          R"({"cmd":"preset_read","args":{"slot":1}})",
      },
      {"--app-data", (dir_ / "data").string()});
  EXPECT_EQ(status, 0);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], R"({"err":"Command no_such_command not found"})");
  EXPECT_EQ(out[1].rfind(R"({"err":"unreadable request line: )", 0), 0u) << out[1];
  EXPECT_EQ(out[2].rfind(R"({"err":"a request line is an object)", 0), 0u) << out[2];
  EXPECT_EQ(out[3], R"({"err":"invalid args `slot` for command `preset_read`: invalid value: )"
                    R"(integer `256`, expected u8"})");
  EXPECT_EQ(out[4],
            R"({"err":"invalid args `slot` for command `preset_read`: duplicate field `slot`"})");
  EXPECT_EQ(out[5], R"({"err":"not connected"})");
}

// A line is measured before anything of it is decoded; the lines after it still count.
TEST_F(InvokeProcess, RefusesALineLargerThanARequestMayBe) {
  const std::string head = R"({"cmd":"no_such_command","args":{"pad":")";
  const std::string tail = R"("}})";
  const std::string largest =
      head + std::string(vesparo::REQUEST_MAX_BYTES - head.size() - tail.size(), 'x') + tail;
  const std::string numbers = "[" + std::string(vesparo::REQUEST_MAX_BYTES, '0');
  const auto [status, out] = run({largest, largest + " ", numbers, R"({"cmd":"no_such_command"})"});
  EXPECT_EQ(status, 0);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], R"({"err":"Command no_such_command not found"})");
  EXPECT_EQ(out[1], R"({"err":"request refused: 2097153 bytes, more than the 2097152 a request )"
                    R"(may have"})");
  EXPECT_EQ(out[2], R"({"err":"request refused: 2097153 bytes, more than the 2097152 a request )"
                    R"(may have"})");
  EXPECT_EQ(out[3], R"({"err":"Command no_such_command not found"})");
}

// Handed on as read, as the window hands on the page's calls: every request is answered
// once, naming its line, and the host ends only when all are answered, also the listings
// still waiting for a worker when the input ended.
TEST_F(InvokeProcess, WithOverlapAnswersEveryLineNamingIt) {
  const fs::path samples = dir_ / "data" / "library" / "samples";
  fs::create_directories(samples);
  for (const char* name : {"a.wav", "b.wav"}) {
    const auto wav =
        vesparo::fixture::wav_file({.rate = 48000}, vesparo::fixture::sine(440.0, 48000, 48000));
    std::ofstream(samples / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }
  std::vector<std::string> lines = {
      R"({"cmd":"no_such_command"})",
      "",
      "not json",
      R"({"cmd":"storage_local_list","args":{"kind":"Sample"}})",
  };
  constexpr std::size_t LISTINGS = 24;
  for (std::size_t n = 0; n < LISTINGS; ++n) {
    lines.push_back(R"({"cmd":"storage_local_list","args":{"kind":"sample"}})");
  }
  const auto [status, out] = run(lines, {"--app-data", (dir_ / "data").string(), "--overlap"});
  EXPECT_EQ(status, 0);
  std::map<int, nlohmann::json> answers;
  for (const auto& line : out) {
    const auto answer = nlohmann::json::parse(line);
    if (answer.contains("event")) continue;  // a listing's steps
    EXPECT_TRUE(answers.emplace(answer["line"].get<int>(), answer).second) << line;
  }
  ASSERT_EQ(answers.size(), 3 + LISTINGS) << ::testing::PrintToString(out);
  EXPECT_EQ(answers[1].dump(), R"({"err":"Command no_such_command not found","line":1})");
  EXPECT_EQ(answers[3]["err"].get<std::string>().rfind("unreadable request line: ", 0), 0u);
  EXPECT_EQ(answers[4].dump(), R"({"err":"unknown storage kind: Sample","line":4})");
  for (std::size_t n = 0; n < LISTINGS; ++n) {
    EXPECT_EQ(answers[5 + static_cast<int>(n)]["ok"].size(), 2u) << n;
  }
}

// Asked to end while table listings run, the host stops them, answers every request it
// took and ends of its own accord, leaving the data folder to the next start. The
// listings are many times the work the host does before the signal lands, so they are
// surely still running then, and each must answer that it was stopped.
TEST_F(InvokeProcess, EndsOnSigtermWhileListingsRun) {
  const fs::path tables = dir_ / "data" / "library" / "tables";
  fs::create_directories(tables);
  const auto wav =
      vesparo::fixture::wav_file({.rate = 96000}, vesparo::fixture::sine(220.0, 96000, 2'000'000));
  for (int n = 0; n < 6; ++n) {
    std::ofstream(tables / ("drone " + std::to_string(n) + ".wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }
  const std::vector<std::string> data = {"--app-data", (dir_ / "data").string(), "--overlap"};
  std::vector<std::string> words = {VESPARO_INVOKE_PATH};
  words.insert(words.end(), data.begin(), data.end());
  vesparo::testing::ChildOptions options;
  options.input = vesparo::testing::Stream::piped();
  options.errors = vesparo::testing::Stream::in_file(dir_ / "err.txt");
  vesparo::testing::ChildProcess host(std::move(words), std::move(options));
  ASSERT_TRUE(host.started());
  constexpr int LISTINGS = 40;
  const std::string listing =
      R"({"cmd":"storage_local_list","args":{"kind":"table","method":"pitch"}})"
      "\n";
  for (int n = 0; n < LISTINGS; ++n) host.write_input(listing);
  // Answered once the host has read every line before it.
  host.write_input(R"({"cmd":"library_list"})"
                   "\n");
  const std::string last_line = R"("line":)" + std::to_string(LISTINGS + 1);
  // Answers only: the listings' progress events say nothing about their end.
  std::vector<std::string> out;
  while (auto line = host.read_line()) {
    if (line->rfind(R"({"event":)", 0) == 0) continue;
    out.push_back(*line);
    if (line->find(last_line) != std::string::npos) break;
  }
  ASSERT_EQ(out.size(), 1u) << "a listing ended before the signal: " << out.front();
  host.terminate();
  std::istringstream rest(host.read_all());
  for (std::string line; std::getline(rest, line);) out.push_back(line);
  EXPECT_EQ(host.wait(), 0);

  std::map<int, nlohmann::json> answers;
  for (const auto& line : out) {
    const auto answer = nlohmann::json::parse(line);
    if (answer.contains("line")) answers.emplace(answer["line"].get<int>(), answer);
  }
  ASSERT_EQ(answers.size(), static_cast<std::size_t>(LISTINGS + 1))
      << ::testing::PrintToString(out);
  for (int n = 1; n <= LISTINGS; ++n) {
    const nlohmann::json stopped = {{"err", "stopped: the program is ending"}, {"line", n}};
    EXPECT_EQ(answers[n], stopped);
  }
  const auto next = run({R"({"cmd":"library_list"})"}, data);
  EXPECT_EQ(next.status, 0);
  ASSERT_EQ(next.lines.size(), 1u);
  EXPECT_EQ(next.lines[0].rfind(R"({"ok":)", 0), 0u) << next.lines[0];
}

TEST_F(InvokeProcess, RefusesUnknownOptions) {
  EXPECT_NE(run({}, {"--bogus"}).status, 0);
}

TEST_F(InvokeProcess, DrivesTheSimulatedPedalAndPrintsItsEvents) {
  auto simulator = vesparo::pedalsim::Simulator::start(dir_ / "pedal");
  ASSERT_TRUE(simulator) << simulator.error();
  const std::vector<std::string> requests = {
      R"({"cmd":"connect","args":{"path":null}})",
      R"({"cmd":"device_info"})",
      R"({"cmd":"preset_read","args":{"slot":3}})",
      R"({"cmd":"disconnect"})",
  };
  const std::vector<std::string> out =
      run(requests, {}, {{"VESPARO_SIMULATOR", (dir_ / "pedal").string()}}).lines;

  std::vector<nlohmann::json> answers;
  std::vector<std::string> events;
  for (const auto& line : out) {
    auto parsed = nlohmann::json::parse(line);
    if (parsed.contains("event")) {
      events.push_back(parsed["event"]);
      ASSERT_TRUE(parsed.contains("payload")) << line;
    } else {
      answers.push_back(parsed);
    }
  }
  ASSERT_EQ(answers.size(), 4u) << ::testing::PrintToString(out);
  EXPECT_EQ(answers[0], nlohmann::json::parse(R"({"ok":null})"));
  EXPECT_EQ(answers[1]["ok"]["product_id"], 0x572B);
  EXPECT_EQ(answers[2]["ok"]["slot"], 3);
  EXPECT_EQ(answers[2]["ok"]["vps"].size(), 256u);
  EXPECT_EQ(answers[3], nlohmann::json::parse(R"({"ok":null})"));
  EXPECT_NE(std::find(events.begin(), events.end(), "hid://disconnected"), events.end());
  // The loop's end is reported before disconnect answers.
  EXPECT_EQ(out.back(), R"({"ok":null})");
}

}  // namespace
