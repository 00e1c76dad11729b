/*
 * Checks the size of each call's arguments first, then splits calls by name: those starting with
 * "plugin:" go to the facility whose name equals the group between that prefix and the '|', after
 * the window's permission set allows the name and the arguments parse as a JSON object. Every
 * other name goes to the application's handler, and a name the handler does not know is rejected.
 */
#include "shell/command_router.hpp"

#include "lib/commands/request_size.hpp"
#include "shell/app_context.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vesparo::shell {

namespace {
constexpr std::string_view FACILITY_PREFIX = "plugin:";
}

void CommandRouter::route(std::string name, std::string args_json, Reply reply) const {
  if (auto size = check_request_size(args_json.size()); !size) return reject(reply, size.error());
  if (name.starts_with(FACILITY_PREFIX)) return route_to_facility(name, args_json, reply);
  // reply is moved into the handler, so this copy is what rejects the call when the handler
  // returns false.
  auto fallback = reply;
  if (!handler_(name, std::move(args_json), std::move(reply))) {
    reject(fallback, fmt::format("Command {} not found", name));
  }
}

void CommandRouter::route_to_facility(const std::string& name, const std::string& args_json,
                                      const Reply& reply) const {
  if (!permissions_.allows_command(MAIN_WINDOW_LABEL, name)) {
    return reject(
        reply, fmt::format("{} not allowed: the window's permission set does not grant it", name));
  }
  // For example, "plugin:opener|open_url" gives the group "opener" and the command "open_url".
  const auto bar = name.find('|');
  const auto group =
      std::string_view(name).substr(FACILITY_PREFIX.size(), bar - FACILITY_PREFIX.size());
  const auto command = std::string_view(name).substr(bar + 1);
  auto facility = std::find_if(facilities_.begin(), facilities_.end(),
                               [&](const Facility* f) { return f->name() == group; });
  if (facility == facilities_.end()) {
    return reject(reply, fmt::format("{} is not served by this program", name));
  }
  // Empty arguments count as an empty map; parsing without exceptions marks bad JSON as discarded
  // instead of throwing, so text that is not JSON, or JSON that is not an object, is rejected
  // here.
  auto args = args_json.empty() ? nlohmann::json::object()
                                : nlohmann::json::parse(args_json, nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    return reject(reply, fmt::format("invalid args for command `{}`: expected a map", command));
  }
  (*facility)->call(command, args, reply);
}

}  // namespace vesparo::shell
