#pragma once
// A simulated pedal in a folder of its own, found by the product through VESPARO_SIMULATOR,
// with the command fixture that reaches it.

#include "command_fixture.hpp"
#include "pedalsim/simulator.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vesparo::testing {

class WithSimulatedPedal : public ::testing::Test {
 protected:
  void start_pedal(const char* folder_prefix) {
    dir_ = make_temporary_folder(folder_prefix);
    ASSERT_FALSE(dir_.empty());
    auto started = pedalsim::Simulator::start(dir_);
    ASSERT_TRUE(started) << started.error();
    simulator_ = std::move(started).value();
    setenv("VESPARO_SIMULATOR", dir_.c_str(), 1);
  }

  void TearDown() override {
    fixture_.reset();  // disconnects before the pedal goes
    simulator_.reset();
    unsetenv("VESPARO_SIMULATOR");
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::unique_ptr<pedalsim::Simulator> simulator_;
  std::unique_ptr<CommandFixture> fixture_ = std::make_unique<CommandFixture>();
};

}  // namespace vesparo::testing
