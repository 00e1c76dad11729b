#pragma once
// The four facilities the page uses: application version, opener, process, updater.

#include "shell/facility.hpp"
#include "shell/permission_set.hpp"
#include "shell/updater/updater_facility.hpp"

#include <functional>
#include <memory>
#include <string>

class QUrl;

namespace vesparo::shell {

class AppFacility final : public Facility {
 public:
  std::string_view name() const override { return "app"; }
  void start(const FacilityEnvironment& environment) override;
  void call(std::string_view command, const nlohmann::json& args, const Reply& reply) override;

 private:
  std::string version_;
};

class OpenerFacility final : public Facility {
 public:
  // Hands an address to the desktop; false when nothing could take it.
  using UrlOpener = std::function<bool(const QUrl&)>;

  OpenerFacility();  // opens through the desktop's default handlers
  explicit OpenerFacility(UrlOpener opener) : opener_(std::move(opener)) {}

  std::string_view name() const override { return "opener"; }
  void start(const FacilityEnvironment& environment) override;
  void call(std::string_view command, const nlohmann::json& args, const Reply& reply) override;

  // The opener's own rule, also applied to navigations the window refuses.
  bool may_open(const std::string& url) const;
  bool open(const std::string& url) const;

 private:
  UrlOpener opener_;
  PermissionSet permissions_;
};

class ProcessFacility final : public Facility {
 public:
  std::string_view name() const override { return "process"; }
  void start(const FacilityEnvironment& environment) override;
  void call(std::string_view command, const nlohmann::json& args, const Reply& reply) override;

 private:
  ProcessControl* process_ = nullptr;
};

}  // namespace vesparo::shell
