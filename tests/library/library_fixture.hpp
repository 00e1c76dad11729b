#pragma once
// A temporary home and application-data folder per test, and calls through the real
// dispatcher with the answers as JSON values.

#include "lib/commands/dispatch.hpp"
#include "lib/commands/task_pool.hpp"
#include "lib/core/app_handle.hpp"
#include "lib/core/event_sink.hpp"
#include "lib/link/hid_state.hpp"
#include "platform/folders.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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

inline Bytes image(std::uint8_t fill, std::size_t size = 256) {
  return Bytes(size, fill);
}

inline Json byte_array(const Bytes& bytes) {
  Json array = Json::array();
  for (auto byte : bytes) array.push_back(byte);
  return array;
}

inline void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below `folder`, links listed but not followed.
inline std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> paths;
  if (!fs::exists(fs::symlink_status(folder))) return paths;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    paths.insert(it->path().lexically_relative(folder).string());
  }
  return paths;
}

class NoEvents : public EventSink {
 public:
  void emit(std::string_view, nlohmann::ordered_json) override {}
};

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesparo-library-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    home_ = base_ / "home";
    data_home_ = base_ / "data";
    fs::create_directories(home_);
    saved_home_ = environment("HOME");
    saved_data_home_ = environment("XDG_DATA_HOME");
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  }

  void TearDown() override {
    restore("HOME", saved_home_);
    restore("XDG_DATA_HOME", saved_data_home_);
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  fs::path library() const { return data_home_ / platform::APPLICATION_IDENTIFIER / "library"; }
  fs::path backups() const { return library() / "backups"; }
  fs::path downloads() const { return home_ / "Downloads"; }

  // Dispatches one command and waits for its answer (long commands answer from a task).
  Answer call(const std::string& name, const Json& arguments = Json::object()) {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Answer> answer;
    Responder responder([&](bool ok, std::string json_text) {
      std::lock_guard lock(mutex);
      answer = Answer{ok, Json::parse(json_text)};
      answered.notify_all();
    });
    bool known =
        dispatch_command(Invocation{name, JsonText{arguments.dump()}, responder}, context_);
    if (!known) return Answer{false, Json("Command " + name + " not found")};
    std::unique_lock lock(mutex);
    // Only a guard against a hung test.
    if (!answered.wait_for(lock, std::chrono::seconds(30), [&] { return answer.has_value(); })) {
      ADD_FAILURE() << name << " gave no answer";
      return Answer{false, Json("no answer")};
    }
    return *answer;
  }

  // Saves a preset through the library and returns the path it answered with.
  std::string save(const std::string& name, std::uint8_t fill) {
    Answer answer = call("library_save", {{"vps", byte_array(image(fill))}, {"name", name}});
    EXPECT_TRUE(answer.ok) << answer.error();
    return answer.ok ? answer.value.get<std::string>() : std::string();
  }

  fs::path base_;
  fs::path home_;
  fs::path data_home_;
  NoEvents events_;
  AppHandle app_{[] { return platform::application_data_dir(); }, events_};

 private:
  static std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_data_home_;
  HidState state_;
  TaskPool tasks_;
  CommandContext context_{app_, state_, tasks_};
};

}  // namespace vesparo::testing
