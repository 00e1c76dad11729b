#pragma once
// A temporary home and application-data folder per test, and calls through the real
// dispatcher with the answers as JSON values.

#include "support/dispatcher_fixture.hpp"
#include "support/event_sinks.hpp"
#include "support/file_bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace vesparo::testing {

inline Bytes image(std::uint8_t fill, std::size_t size = 256) {
  return Bytes(size, fill);
}

inline Json byte_array(const Bytes& bytes) {
  Json array = Json::array();
  for (auto byte : bytes) array.push_back(byte);
  return array;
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

class LibraryTest : public DispatcherTest<DiscardingSink> {
 protected:
  LibraryTest() : DispatcherTest("vesparo-library") {}

  fs::path backups() const { return library() / "backups"; }
  fs::path downloads() const { return home_ / "Downloads"; }

  // Saves a preset through the library and returns the path it answered with.
  std::string save(const std::string& name, std::uint8_t fill) {
    Answer answer = call("library_save", {{"vps", byte_array(image(fill))}, {"name", name}});
    EXPECT_TRUE(answer.ok) << answer.error();
    return answer.ok ? answer.value.get<std::string>() : std::string();
  }
};

}  // namespace vesparo::testing
