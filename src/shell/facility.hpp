#pragma once
// The shell's own services that the page calls as "plugin:<group>|<command>".

#include "shell/reply.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace vesparo::shell {

struct AppContext;

// Ending and restarting the application, as the process facility asks.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

struct FacilityEnvironment {
  const AppContext& context;
  ProcessControl& process;
};

class Facility {
 public:
  virtual ~Facility() = default;
  // The group of its command names.
  virtual std::string_view name() const = 0;
  // Called once the context exists, before the window opens.
  virtual void start(const FacilityEnvironment& environment) = 0;
  // Answers through reply exactly once; called on the window thread.
  virtual void call(std::string_view command, const nlohmann::json& args, const Reply& reply) = 0;
};

}  // namespace vesparo::shell
