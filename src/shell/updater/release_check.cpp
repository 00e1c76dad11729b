#include "shell/updater/release_check.hpp"

#include "lib/update/https_only.hpp"
#include "shell/updater/https_request.hpp"

#include <QNetworkAccessManager>
#include <QObject>

#include <memory>

namespace vesparo::shell {

namespace {

// A release description is a few hundred bytes; anything this large is not one.
constexpr qint64 DESCRIPTION_LIMIT = 1 << 20;

struct Check {
  QNetworkAccessManager& network;
  std::vector<std::string> endpoints;
  update::ReleaseVersion running;
  QObject* context;
  ReleaseFound done;
  std::size_t next = 0;
  Failure last_failure;
};

void try_next(const std::shared_ptr<Check>& check);

Result<std::optional<update::Release>> read_reply(QNetworkReply& reply, bool too_large,
                                                  const update::ReleaseVersion& running) {
  if (too_large) return fail("update check failed: the release description is too large");
  if (auto refused = refused_redirect(reply, "the update endpoint")) return *refused;
  if (const int status = http_status(reply); status != 0 && status != 200) {
    return fail("update check failed: the server answered HTTP {}", status);
  }
  if (reply.error() != QNetworkReply::NoError) {
    return fail("update check failed: {}", reply.errorString().toStdString());
  }
  const auto body = reply.readAll();
  return update::read_newer_release(std::string_view(body.constData(), body.size()), running,
                                    update::platform_keys());
}

void try_next(const std::shared_ptr<Check>& check) {
  if (check->next == check->endpoints.size()) {
    if (check->endpoints.empty()) check->last_failure = fail("no update endpoint is configured");
    return check->done(check->last_failure);
  }
  const std::string endpoint = check->endpoints[check->next++];
  if (auto https = update::require_https(endpoint, "the update endpoint"); !https) {
    check->last_failure = https.failure();
    return try_next(check);
  }
  const QUrl url(QString::fromStdString(endpoint), QUrl::StrictMode);
  if (!url.isValid()) {
    check->last_failure = fail("the update endpoint {} is not a valid address", endpoint);
    return try_next(check);
  }

  QNetworkReply* reply = check->network.get(https_request(url));
  QObject::connect(check->context, &QObject::destroyed, reply, &QNetworkReply::abort);
  auto too_large = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, too_large](qint64 got) {
    if (got > DESCRIPTION_LIMIT && !*too_large) {
      *too_large = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, check->context, [check, reply, too_large] {
    reply->deleteLater();
    auto result = read_reply(*reply, *too_large, check->running);
    if (result) return check->done(std::move(result));
    check->last_failure = result.failure();
    try_next(check);
  });
}

}  // namespace

void check_for_release(QNetworkAccessManager& network, std::vector<std::string> endpoints,
                       update::ReleaseVersion running, QObject* context, ReleaseFound done) {
  auto check = std::make_shared<Check>(Check{.network = network,
                                             .endpoints = std::move(endpoints),
                                             .running = std::move(running),
                                             .context = context,
                                             .done = std::move(done),
                                             .next = 0,
                                             .last_failure = Failure{}});
  try_next(check);
}

}  // namespace vesparo::shell
