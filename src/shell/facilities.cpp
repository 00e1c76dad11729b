/*
 * Implements the app, opener and process facilities. In start, each takes what it needs from the
 * environment: app copies the version, opener copies the permission set, and process keeps a
 * pointer to the process control. call then dispatches on the command text and answers through the
 * reply with resolve or reject. Any other command is rejected with its full "plugin:group|command"
 * name.
 */
#include "shell/facilities.hpp"

#include "shell/app_context.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <fmt/format.h>

namespace vesparo::shell {

namespace {

void reject_unknown(std::string_view group, std::string_view command, const Reply& reply) {
  reject(reply, fmt::format("plugin:{}|{} is not served by this program", group, command));
}

}  // namespace

void AppFacility::start(const FacilityEnvironment& environment) {
  version_ = environment.context.config.version;
}

void AppFacility::call(std::string_view command, const nlohmann::json&, const Reply& reply) {
  // version_ stays empty until start has run; the arguments are not read.
  if (command == "version") return resolve(reply, version_);
  reject_unknown(name(), command, reply);
}

OpenerFacility::OpenerFacility()
    : opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

void OpenerFacility::start(const FacilityEnvironment& environment) {
  permissions_ = environment.context.permissions;
}

bool OpenerFacility::may_open(const std::string& url) const {
  // An address must pass the permission set's opener rule and also parse in Qt's strict mode; open
  // and the open_url command both rely on this same check.
  if (!permissions_.opener_allows(url)) return false;
  return QUrl(QString::fromStdString(url), QUrl::StrictMode).isValid();
}

bool OpenerFacility::open(const std::string& url) const {
  return may_open(url) && opener_(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void OpenerFacility::call(std::string_view command, const nlohmann::json& args,
                          const Reply& reply) {
  if (command != "open_url") return reject_unknown(name(), command, reply);
  auto url = args.find("url");
  if (url == args.end() || !url->is_string()) {
    return reject(reply, "invalid args `url` for command `open_url`: expected a string");
  }
  // Naming the program to open with would let the page start any program.
  if (auto with = args.find("with"); with != args.end() && !with->is_null()) {
    return reject(reply, "open_url: choosing the program to open with is not allowed");
  }
  const auto address = url->get<std::string>();
  if (!may_open(address)) return reject(reply, fmt::format("Not allowed to open url {}", address));
  if (!opener_(QUrl(QString::fromStdString(address), QUrl::StrictMode))) {
    return reject(reply, fmt::format("failed to open url {}", address));
  }
  resolve(reply, nullptr);
}

void ProcessFacility::start(const FacilityEnvironment& environment) {
  process_ = &environment.process;
}

void ProcessFacility::call(std::string_view command, const nlohmann::json& args,
                           const Reply& reply) {
  if (command == "restart") {
    // The page is answered before the control is asked to restart or exit; start must have set
    // process_ before any call.
    resolve(reply, nullptr);
    return process_->restart();
  }
  if (command == "exit") {
    // A missing or null code exits with 0; a non-integer such as 1.5 or "2" is rejected.
    int code = 0;
    if (auto value = args.find("code"); value != args.end() && !value->is_null()) {
      if (!value->is_number_integer()) {
        return reject(reply, "invalid args `code` for command `exit`: expected i32");
      }
      code = value->get<int>();
    }
    resolve(reply, nullptr);
    return process_->exit(code);
  }
  reject_unknown(name(), command, reply);
}

}  // namespace vesparo::shell
