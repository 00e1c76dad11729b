#pragma once
// Environment variables changed for one test and put back afterwards.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace vesparo::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() { restore(); }

  // Sets `name`, remembering the value it had before the first change.
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Unsets `name`, remembering the value it had before the first change.
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

  // Puts every changed variable back, unsetting those that were not set.
  void restore() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    saved_.clear();
  }

 private:
  void remember(const std::string& name) {
    if (saved_.contains(name)) return;
    const char* before = std::getenv(name.c_str());
    saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vesparo::testing
