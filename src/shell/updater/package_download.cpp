#include "shell/updater/package_download.hpp"

#include "lib/update/https_only.hpp"
#include "shell/updater/https_request.hpp"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTemporaryDir>

namespace vesparo::shell {

namespace {

struct Download {
  update::MinisignVerifier verifier;
  VerifiedPackage package;
  QFile file;
  DownloadEvents events;
  std::optional<qint64> length;
  qint64 received = 0;
  bool started = false;
  std::optional<Failure> failure;

  Download(update::MinisignVerifier v, VerifiedPackage p, DownloadEvents e)
      : verifier(std::move(v)), package(std::move(p)), events(std::move(e)) {}

  void start(const QNetworkReply& reply) {
    if (started) return;
    started = true;
    const auto header = reply.header(QNetworkRequest::ContentLengthHeader);
    if (header.isValid()) length = header.toLongLong();
    events.started(length);
  }

  void take(QNetworkReply& reply) {
    const QByteArray chunk = reply.readAll();
    if (chunk.isEmpty() || failure) return;
    if (file.write(chunk) != chunk.size()) {
      failure = fail("update download failed: writing {} failed: {}", package.file.string(),
                     file.errorString().toStdString());
      return reply.abort();
    }
    verifier.update({reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                     static_cast<std::size_t>(chunk.size())});
    received += chunk.size();
    events.progress(chunk.size());
    if (length && received > *length) {
      failure = fail("update download failed: the server sent more than the {} bytes it announced",
                     *length);
      reply.abort();
    }
  }

  Result<VerifiedPackage> finish(QNetworkReply& reply) {
    if (failure) return *failure;
    if (auto refused = refused_redirect(reply, "the update package")) return *refused;
    if (const int status = http_status(reply); status != 0 && status != 200) {
      return fail("update download failed: the server answered HTTP {}", status);
    }
    // A connection that ends early may or may not be reported as an error.
    if (length && received < *length) {
      return fail("update download truncated: received {} of {} bytes", received, *length);
    }
    if (reply.error() != QNetworkReply::NoError) {
      return fail("update download failed: {}", reply.errorString().toStdString());
    }
    if (!file.flush()) {
      return fail("update download failed: writing {} failed: {}", package.file.string(),
                  file.errorString().toStdString());
    }
    file.close();
    events.finished();
    if (auto verified = verifier.finish(); !verified) return verified.failure();
    return std::move(package);
  }
};

}  // namespace

void download_verified_package(QNetworkAccessManager& network, const update::Release& release,
                               const update::MinisignPublicKey& key, QObject* context,
                               DownloadEvents events, PackageDone done) {
  if (auto https = update::require_https(release.url, "the update package"); !https) {
    return done(https.failure());
  }
  auto signature = update::read_minisign_signature(release.signature);
  if (!signature) return done(signature.failure());
  auto verifier = update::MinisignVerifier::create(key, std::move(*signature));
  if (!verifier) return done(verifier.failure());
  const QUrl url(QString::fromStdString(release.url), QUrl::StrictMode);
  if (!url.isValid())
    return done(fail("the update package {} is not a valid address", release.url));

  // A private folder (mode 0700) that only this user can change before the
  // installer reads the package; the name is ours, never the server's.
  auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + "/vesparo-update-XXXXXX");
  if (!folder->isValid()) {
    return done(fail("update download failed: no temporary folder: {}",
                     folder->errorString().toStdString()));
  }
  VerifiedPackage package{folder, folder->filePath("update.deb").toStdString()};
  auto download =
      std::make_shared<Download>(std::move(*verifier), std::move(package), std::move(events));
  download->file.setFileName(QString::fromStdString(download->package.file.string()));
  if (!download->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    return done(fail("update download failed: creating {} failed: {}",
                     download->package.file.string(), download->file.errorString().toStdString()));
  }

  QNetworkReply* reply = network.get(https_request(url));
  QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [download, reply] {
    if (http_status(*reply) == 200) download->start(*reply);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, context, [download, reply] {
    if (http_status(*reply) != 200) return;
    download->start(*reply);
    download->take(*reply);
  });
  QObject::connect(reply, &QNetworkReply::finished, context,
                   [download, reply, done = std::move(done)] {
                     reply->deleteLater();
                     if (http_status(*reply) == 200) {
                       download->start(*reply);
                       download->take(*reply);
                     }
                     done(download->finish(*reply));
                   });
}

}  // namespace vesparo::shell
