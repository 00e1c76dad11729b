#pragma once
// The self-update facility behind "plugin:updater|...":
//   check -> null, or {rid, currentVersion, version, date, body, rawJson} for a newer release
//   download {rid}, install {rid}, download_and_install {rid} -> null once done
// While a package downloads, the page receives `DOWNLOAD_PROGRESS_EVENT` with
// {event: "Started", data: {contentLength?}}, then {event: "Progress", data:
// {chunkLength}} for what arrived since the last one, then {event: "Finished", data: {}}.
// Only a package whose minisign signature the configured key verifies reaches the
// installer.

#include "lib/app/event_sink.hpp"
#include "lib/update/version.hpp"
#include "shell/facility.hpp"
#include "shell/updater/package_download.hpp"
#include "shell/updater/package_installer.hpp"
#include "shell/updater/release_check.hpp"

#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QObject;

namespace vesparo::shell {

inline constexpr std::string_view DOWNLOAD_PROGRESS_EVENT = "updater://download-progress";

// What a test build changes about the updater: a stand-in installer, a release server
// of its own and short limits.
struct UpdaterSetup {
  std::unique_ptr<PackageInstaller> installer;
  DownloadLimits limits;
  std::optional<std::vector<std::string>> endpoints;  // else the configuration's
  CheckLimits check_limits;
};

class UpdaterFacility final : public Facility {
 public:
  explicit UpdaterFacility(EventSink& events);  // installs through the system's installer
  UpdaterFacility(EventSink& events, UpdaterSetup setup);
  ~UpdaterFacility() override;

  std::string_view name() const override { return "updater"; }
  void start(const FacilityEnvironment& environment) override;
  void call(std::string_view command, const nlohmann::json& args, const Reply& reply) override;

 private:
  struct Offer {
    update::Release release;
    std::optional<VerifiedPackage> package;
  };

  void check(const Reply& reply);
  void download(std::int64_t rid, bool then_install, const Reply& reply);
  void install(std::int64_t rid, const Reply& reply);
  void emit_progress(std::string_view event, nlohmann::ordered_json data);

  EventSink& events_;
  std::unique_ptr<PackageInstaller> installer_;
  DownloadLimits limits_;
  CheckLimits check_limits_;
  std::optional<std::vector<std::string>> endpoints_override_;
  std::unique_ptr<QObject> context_;  // ends the callbacks of requests still running
  QPointer<QNetworkAccessManager> network_;
  std::vector<std::string> endpoints_;
  std::string pubkey_;
  std::string running_text_;
  Result<update::ReleaseVersion> running_ = fail("the updater has not started");
  std::map<std::int64_t, Offer> offers_;
  std::int64_t next_rid_ = 1;
  bool busy_ = false;  // one download or install at a time
};

}  // namespace vesparo::shell
