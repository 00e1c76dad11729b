#pragma once
// A simulated pedal in storage mode (its drive is a folder the real finder locates),
// a temporary library, and calls through the real dispatcher with the events they send.

#include "lib/commands/dispatch.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/core/app_handle.hpp"
#include "lib/core/event_sink.hpp"
#include "lib/link/hid_state.hpp"
#include "pedalsim/simulator.hpp"
#include "platform/folders.hpp"
#include "storage/wav_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vesparo::testing {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

struct Answer {
  bool ok = false;
  Json value;  // the result, or the error text as a JSON string
  std::string error() const { return ok ? std::string("(no error)") : value.get<std::string>(); }
};

inline void write_bytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path& path, const std::string& text) {
  write_bytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

// Events as they were sent, from any thread.
class EventLog : public EventSink {
 public:
  void emit(std::string_view name, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), std::move(payload));
  }
  std::vector<std::pair<std::string, Json>> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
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

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesparo-drive-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "home");
    saved_["HOME"] = environment("HOME");
    saved_["XDG_DATA_HOME"] = environment("XDG_DATA_HOME");
    saved_["VESPARO_SIMULATOR"] = environment("VESPARO_SIMULATOR");
    setenv("HOME", (base_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    setenv("VESPARO_SIMULATOR", pedal_dir().c_str(), 1);
    auto started = pedalsim::Simulator::start(pedal_dir(), {.start_in_storage_mode = true});
    ASSERT_TRUE(started) << started.error();
    pedal_ = std::move(started).value();
  }

  void TearDown() override {
    pedal_.reset();
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  fs::path pedal_dir() const { return base_ / "pedal"; }
  fs::path drive() const { return pedal_dir() / "drive"; }
  fs::path library() const { return base_ / "data" / platform::APPLICATION_IDENTIFIER / "library"; }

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
  EventLog events_;
  AppHandle app_{[] { return platform::application_data_dir(); }, events_};
  std::unique_ptr<pedalsim::Simulator> pedal_;

 private:
  static std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::map<std::string, std::optional<std::string>> saved_;
  HidState state_;
  TaskPool tasks_;
  CommandContext context_{app_, state_, tasks_};
};

}  // namespace vesparo::testing
