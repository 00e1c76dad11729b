#pragma once
// A temporary home and application-data folder per test, and calls through the real
// dispatcher with their answers as JSON values. Link the test with vesparo_commands.

#include "lib/app/app_handle.hpp"
#include "lib/commands/dispatch.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/link/link_state.hpp"
#include "platform/folders.hpp"
#include "support/event_sinks.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace vesparo::testing {

struct Answer {
  bool ok = false;
  Json value;  // the result, or the error text as a JSON string
  std::string error() const { return ok ? std::string("(no error)") : value.get<std::string>(); }
};

// `Sink` receives the events the commands send.
template <typename Sink>
class DispatcherTest : public ::testing::Test {
 protected:
  // `prefix` begins the name of the test's temporary folder.
  explicit DispatcherTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    base_ = make_temporary_folder(prefix_);
    ASSERT_FALSE(base_.empty());
    home_ = base_ / "home";
    data_home_ = base_ / "data";
    fs::create_directories(home_);
    environment_.set("HOME", home_.string());
    environment_.set("XDG_DATA_HOME", data_home_.string());
  }

  void TearDown() override {
    environment_.restore();
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  fs::path library() const { return data_home_ / platform::APPLICATION_IDENTIFIER / "library"; }

  // Dispatches one command and waits for its answer (long commands answer from a task).
  Answer call(const std::string& name, const Json& arguments = Json::object()) {
    return call_text(name, arguments.dump());
  }

  // The same with the arguments' JSON text as it is (a member may appear twice).
  Answer call_text(const std::string& name, const std::string& arguments) {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Answer> answer;
    Responder responder([&](bool ok, std::string json_text) {
      std::lock_guard lock(mutex);
      answer = Answer{ok, Json::parse(json_text)};
      answered.notify_all();
    });
    bool known = dispatch_command(Invocation{name, JsonText{arguments}, responder}, context_);
    if (!known) return Answer{false, Json("Command " + name + " not found")};
    std::unique_lock lock(mutex);
    // Only a guard against a hung test.
    if (!answered.wait_for(lock, std::chrono::seconds(60), [&] { return answer.has_value(); })) {
      ADD_FAILURE() << name << " gave no answer";
      return Answer{false, Json("no answer")};
    }
    return *answer;
  }

  // Dispatches one command without waiting; the future holds its answer.
  std::future<Answer> call_async(const std::string& name, const Json& arguments) {
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    Responder responder([promise](bool ok, std::string json_text) {
      promise->set_value(Answer{ok, Json::parse(json_text)});
    });
    if (!dispatch_command(Invocation{name, JsonText{arguments.dump()}, responder}, context_)) {
      promise->set_value(Answer{false, Json("Command " + name + " not found")});
    }
    return answer;
  }

  // The text of a failed call, or a test failure when it succeeded.
  std::string error_of(const std::string& name, const Json& arguments = Json::object()) {
    Answer answer = call(name, arguments);
    EXPECT_FALSE(answer.ok) << name << " answered " << answer.value.dump();
    return answer.ok ? std::string() : answer.value.get<std::string>();
  }

  Json result_of(const std::string& name, const Json& arguments = Json::object()) {
    Answer answer = call(name, arguments);
    EXPECT_TRUE(answer.ok) << name << ": " << answer.error();
    return answer.value;
  }

  fs::path base_;
  fs::path home_;
  fs::path data_home_;
  ScopedEnvironment environment_;
  Sink events_;
  AppHandle app_{[] { return platform::application_data_dir(); }, events_};

 private:
  std::string prefix_;
  LinkState state_;
  TaskPool tasks_;
  CommandContext context_{app_, state_, tasks_};
};

}  // namespace vesparo::testing
