/*
 * Checks a list of release endpoints, one after another, for a release newer than the running one.
 * check_for_release puts the endpoints, running version, limits and callback into a shared Check,
 * and try_next starts a GET on the next endpoint that is https and a valid address. Each reply is
 * read in chunks into a shared Reading, and size or time limits abort it through Reading::give_up.
 * When the reply finishes, read_reply judges it: a success ends the search, while a failure is
 * stored and the next endpoint is tried. If every endpoint fails, done receives the last failure.
 */
#include "shell/updater/release_check.hpp"

#include "lib/update/https_only.hpp"
#include "shell/updater/https_request.hpp"
#include "shell/updater/transfer_time.hpp"

#include <QNetworkAccessManager>
#include <QObject>

#include <memory>

namespace vesparo::shell {

namespace {

// What the network layer holds of a reply that has not been read yet.
constexpr qint64 READ_BUFFER_BYTES = 64 << 10;

// Shared by every callback of one check, so it stays alive until the last handler holding it has
// run. next indexes the endpoint to try. last_failure is what done receives if no later endpoint
// succeeds.
struct Check {
  QNetworkAccessManager& network;
  std::vector<std::string> endpoints;
  update::ReleaseVersion running;
  CheckLimits limits;
  QObject* context;
  ReleaseFound done;
  std::size_t next = 0;
  Failure last_failure;
};

// What arrived of one endpoint's description, and why it was given up, if it was.
struct Reading {
  QNetworkReply& reply;
  qint64 most;
  QByteArray body;
  std::optional<Failure> failure;

  // Only the first reason is kept, so the error of the aborted reply or a later limit cannot
  // replace it. abort ends the reply, which reaches read_reply through finished.
  void give_up(Failure why) {
    if (!failure) failure = std::move(why);
    reply.abort();
  }

  void take() {
    // The body is collected only from a 200 answer that has not been given up, so a redirect or
    // error page is left unread. The limit applies to the whole body: with the 1 MiB default, 1
    // MiB plus one byte gives up.
    if (failure || http_status(reply) != 200) return;
    body += reply.readAll();
    if (body.size() > most) {
      give_up(
          fail("update check failed: the server sent more than the {} bytes a release "
               "description may have",
               most));
    }
  }
};

void try_next(const std::shared_ptr<Check>& check);

// Reads the bytes still buffered before judging. It then checks, in order: a limit failure, a
// refused redirect, a non-200 status and a network error. Status 0 means no HTTP answer arrived,
// so reply.error() reports the cause. Only a clean body is parsed, and an answer with no newer
// release is a success like a found one.
Result<std::optional<update::Release>> read_reply(Reading& reading,
                                                  const update::ReleaseVersion& running) {
  reading.take();
  if (reading.failure) return *reading.failure;
  QNetworkReply& reply = reading.reply;
  if (auto refused = refused_redirect(reply, "the update endpoint")) return *refused;
  if (const int status = http_status(reply); status != 0 && status != 200) {
    return fail("update check failed: the server answered HTTP {}", status);
  }
  if (reply.error() != QNetworkReply::NoError) {
    return fail("update check failed: {}", reply.errorString().toStdString());
  }
  return update::read_newer_release(std::string_view(reading.body.constData(), reading.body.size()),
                                    running, update::platform_keys());
}

void try_next(const std::shared_ptr<Check>& check) {
  // Reached once every endpoint has been tried. With an empty list nothing was attempted and no
  // failure recorded, so one is made here.
  if (check->next == check->endpoints.size()) {
    if (check->endpoints.empty()) check->last_failure = fail("no update endpoint is configured");
    return check->done(check->last_failure);
  }
  // next advances before any check, so each failure path that recurses moves on to the next
  // endpoint. Endpoints that are not https or not valid are skipped without any network traffic.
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
  // Taken as it arrives, so the network layer holds little and the limit is seen at once.
  reply->setReadBufferSize(READ_BUFFER_BYTES);
  // Destroying the context aborts the reply, so a check whose owner has gone stops transferring.
  QObject::connect(check->context, &QObject::destroyed, reply, &QNetworkReply::abort);
  const qint64 most = check->limits.max_description_bytes;
  // Shared by the limit, metadata, readyRead and finished handlers, which all outlive this call.
  auto reading = std::make_shared<Reading>(Reading{*reply, most, {}, std::nullopt});
  limit_transfer_time(
      *reply, {check->limits.stall, check->limits.deadline},
      [reading](std::string what) { reading->give_up(fail("update check failed: {}", what)); });
  // The announced length refuses an oversized description before its bytes arrive. Without a
  // Content-Length header, take catches the overflow as bytes come.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reading, most] {
    const auto length = reading->reply.header(QNetworkRequest::ContentLengthHeader);
    if (http_status(reading->reply) != 200 || !length.isValid()) return;
    if (const qint64 announced = length.toLongLong(); announced > most) {
      reading->give_up(
          fail("update check refused: the release description announces {} bytes, "
               "more than the {} it may have",
               announced, most));
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reading] { reading->take(); });
  // deleteLater, because the reply is still emitting finished. On failure, try_next starts the
  // next endpoint's request from inside this handler.
  QObject::connect(reply, &QNetworkReply::finished, check->context, [check, reply, reading] {
    reply->deleteLater();
    auto result = read_reply(*reading, check->running);
    if (result) return check->done(std::move(result));
    check->last_failure = result.failure();
    try_next(check);
  });
}

}  // namespace

void check_for_release(QNetworkAccessManager& network, std::vector<std::string> endpoints,
                       update::ReleaseVersion running, const CheckLimits& limits, QObject* context,
                       ReleaseFound done) {
  auto check = std::make_shared<Check>(Check{.network = network,
                                             .endpoints = std::move(endpoints),
                                             .running = std::move(running),
                                             .limits = limits,
                                             .context = context,
                                             .done = std::move(done),
                                             .next = 0,
                                             .last_failure = Failure{}});
  try_next(check);
}

}  // namespace vesparo::shell
