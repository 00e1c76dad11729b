#pragma once
// Sends each call of the page to a facility, when it names one, or to the
// application's command handler.

#include "shell/facility.hpp"
#include "shell/permission_set.hpp"
#include "shell/reply.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesparo::shell {

// The application's handler: false when it does not know the name.
using CommandHandler = std::function<bool(std::string name, std::string args_json, Reply reply)>;

class CommandRouter {
 public:
  CommandRouter(const PermissionSet& permissions, std::vector<Facility*> facilities,
                CommandHandler handler)
      : permissions_(permissions),
        facilities_(std::move(facilities)),
        handler_(std::move(handler)) {}

  void route(std::string name, std::string args_json, Reply reply) const;

 private:
  void route_to_facility(const std::string& name, const std::string& args_json,
                         const Reply& reply) const;

  const PermissionSet& permissions_;
  std::vector<Facility*> facilities_;
  CommandHandler handler_;
};

}  // namespace vesparo::shell
