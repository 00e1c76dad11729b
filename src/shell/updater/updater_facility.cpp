/*
 * Serves the updater commands. check asks the endpoints for a newer release and stores it as an
 * offer under a new rid. download fetches and verifies that offer's package, and install hands a
 * downloaded package to the installer. Offers stay in offers_ across calls; a package's folder
 * lives as long as any copy of its VerifiedPackage. busy_ allows one download or install at a
 * time, and all callbacks are tied to context_.
 */
#include "shell/updater/updater_facility.hpp"

#include "lib/update/minisign.hpp"
#include "shell/app_context.hpp"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QObject>

#include <fmt/format.h>

namespace vesparo::shell {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Default setup: the system installer, default limits and the configuration's endpoints.
UpdaterFacility::UpdaterFacility(EventSink& events)
    : UpdaterFacility(events, UpdaterSetup{.installer = make_system_package_installer(),
                                           .limits = {},
                                           .endpoints = {},
                                           .check_limits = {}}) {}

UpdaterFacility::UpdaterFacility(EventSink& events, UpdaterSetup setup)
    : events_(events),
      installer_(std::move(setup.installer)),
      limits_(setup.limits),
      check_limits_(setup.check_limits),
      endpoints_override_(std::move(setup.endpoints)),
      context_(std::make_unique<QObject>()) {}

// Runs before any member is destroyed, so context_ goes before installer_ and offers_.
UpdaterFacility::~UpdaterFacility() {
  // Callbacks of requests still under way refer to this facility.
  context_.reset();
}

void UpdaterFacility::start(const FacilityEnvironment& environment) {
  const auto& config = environment.context.config;
  // Endpoints given in the setup replace the configuration's completely, even when the list is
  // empty.
  endpoints_ = endpoints_override_.value_or(config.updater.endpoints);
  pubkey_ = config.updater.pubkey;
  running_text_ = config.version;
  // A version that does not parse is kept as the failure, and check reports it.
  running_ = update::parse_release_version(config.version);
  // Owned by the application, so it goes before the application does.
  network_ = new QNetworkAccessManager(QCoreApplication::instance());
}

void UpdaterFacility::call(std::string_view command, const nlohmann::json& args,
                           const Reply& reply) {
  if (command == "check") return check(reply);
  // Unknown commands are rejected before the arguments are read; only check takes no rid.
  if (command != "download" && command != "install" && command != "download_and_install") {
    return reject(reply, fmt::format("plugin:updater|{} is not served by this program", command));
  }
  auto rid = args.find("rid");
  if (rid == args.end() || !rid->is_number_integer()) {
    return reject(reply,
                  fmt::format("invalid args `rid` for command `{}`: expected a number", command));
  }
  const auto id = rid->get<std::int64_t>();
  // Only rids handed out by check are accepted. This test comes before busy_, so an unknown rid is
  // reported as such even during a download.
  if (!offers_.contains(id))
    return reject(reply, fmt::format("no update with id {} was offered", id));
  if (busy_) return reject(reply, "an update is already being downloaded or installed");
  if (command == "install") return install(id, reply);
  download(id, command == "download_and_install", reply);
}

void UpdaterFacility::check(const Reply& reply) {
  if (!running_) return reject(reply, running_.error());
  if (!network_) return reject(reply, "the updater has not started");
  check_for_release(*network_, endpoints_, *running_, check_limits_, context_.get(),
                    [this, reply](Result<std::optional<update::Release>> found) {
                      if (!found) return reject(reply, found.error());
                      if (!found->has_value()) return resolve(reply, nullptr);
                      // rids start at 1 and grow with each release found, so a later check never
                      // reuses one, and earlier offers remain.
                      const std::int64_t rid = next_rid_++;
                      update::Release& release = offers_[rid].release = std::move(**found);
                      resolve(reply,
                              nlohmann::ordered_json{{"rid", rid},
                                                     {"currentVersion", running_text_},
                                                     {"version", release.version_text},
                                                     {"date", optional_text(release.pub_date)},
                                                     {"body", optional_text(release.notes)},
                                                     {"rawJson", release.raw}});
                    });
}

void UpdaterFacility::download(std::int64_t rid, bool then_install, const Reply& reply) {
  // The key is read on each download. An unreadable key is rejected before busy_ is set and before
  // anything is fetched.
  auto key = update::read_minisign_public_key(pubkey_);
  if (!key) return reject(reply, key.error());
  busy_ = true;
  // A previous package of this offer is dropped first, so a failed download leaves the offer not
  // downloaded.
  offers_[rid].package.reset();
  DownloadEvents events{
      .started =
          [this](std::optional<qint64> length) {
            nlohmann::ordered_json data = nlohmann::ordered_json::object();
            if (length) data["contentLength"] = *length;
            emit_progress("Started", std::move(data));
          },
      .progress =
          [this](qint64 chunk) {
            emit_progress("Progress", {{"chunkLength", chunk}});
          },
      .finished = [this] { emit_progress("Finished", nlohmann::ordered_json::object()); },
  };
  download_verified_package(*network_, offers_[rid].release, *key, limits_, context_.get(),
                            std::move(events),
                            [this, rid, then_install, reply](Result<VerifiedPackage> package) {
                              // Cleared before install, which sets it again for
                              // download_and_install.
                              busy_ = false;
                              if (!package) return reject(reply, package.error());
                              offers_[rid].package = std::move(*package);
                              if (!then_install) return resolve(reply, nullptr);
                              install(rid, reply);
                            });
}

void UpdaterFacility::install(std::int64_t rid, const Reply& reply) {
  auto& offer = offers_[rid];
  if (!offer.package) {
    return reject(reply, fmt::format("the update {} has not been downloaded", rid));
  }
  busy_ = true;
  // The package stays on disk until the installer is done with it.
  VerifiedPackage package = *offer.package;
  installer_->install(package.file, [this, rid, package, reply](Result<void> installed) {
    busy_ = false;
    if (!installed) return reject(reply, installed.error());
    // The offer remains, but a repeated install is now rejected as not downloaded. The folder goes
    // once the callback's copy goes too.
    offers_[rid].package.reset();
    resolve(reply, nullptr);
  });
}

// Every progress event is wrapped as {event, data} under the one event name.
void UpdaterFacility::emit_progress(std::string_view event, nlohmann::ordered_json data) {
  events_.emit(DOWNLOAD_PROGRESS_EVENT,
               nlohmann::ordered_json{{"event", event}, {"data", std::move(data)}});
}

}  // namespace vesparo::shell
