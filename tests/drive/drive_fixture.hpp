#pragma once
// A simulated pedal in storage mode (its drive is a folder the real finder locates),
// a temporary library, and calls through the real dispatcher with the events they send.

#include "formats/wav_file.hpp"
#include "pedalsim/simulator.hpp"
#include "support/dispatcher_fixture.hpp"
#include "support/event_sinks.hpp"
#include "support/file_bytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace vesparo::testing {

// The names in a folder, sorted; empty when it does not exist.
inline std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A 16-bit mono file of a sine at `hz`.
inline Bytes sine_wav(std::size_t frames, std::uint32_t rate = 48000, float hz = 220.0f,
                      std::optional<std::string> comment = std::nullopt) {
  std::vector<std::int16_t> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[i] = static_cast<std::int16_t>(
        12000.0 * std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i) / rate));
  }
  return write_wav(rate, samples, comment);
}

class ProgressLog : public EventLog {
 public:
  // The "storage://progress" payloads as [phase, done, total] triples.
  std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> progress() {
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> steps;
    for (const auto& [name, payload] : take()) {
      EXPECT_EQ(name, "storage://progress");
      EXPECT_EQ(payload.dump().rfind("{\"phase\":", 0), 0u) << payload.dump();
      steps.emplace_back(payload["phase"].get<std::string>(), payload["done"].get<std::uint64_t>(),
                         payload["total"].get<std::uint64_t>());
    }
    return steps;
  }
};

class DriveTest : public DispatcherTest<ProgressLog> {
 protected:
  DriveTest() : DispatcherTest("vesparo-drive") {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DispatcherTest::SetUp());
    environment_.set("VESPARO_SIMULATOR", pedal_dir().string());
    auto started = pedalsim::Simulator::start(pedal_dir(), {.start_in_storage_mode = true});
    ASSERT_TRUE(started) << started.error();
    pedal_ = std::move(started).value();
  }

  void TearDown() override {
    pedal_.reset();
    DispatcherTest::TearDown();
  }

  fs::path pedal_dir() const { return base_ / "pedal"; }
  fs::path drive() const { return pedal_dir() / "drive"; }

  std::unique_ptr<pedalsim::Simulator> pedal_;
};

}  // namespace vesparo::testing
