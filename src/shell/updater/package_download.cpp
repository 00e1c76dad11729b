/*
 * Downloads an update package over HTTPS into a fresh private folder, hashing it as it arrives,
 * and hands the package on only when status, length, writes and signature all pass.
 * download_verified_package checks the address and signature, creates the folder and file, and
 * then sends the request. One shared Download carries the state across the reply's header, data
 * and finished handlers and the time limit's callback. Only a 200 reply is taken: start reads the
 * announced length once, take writes and hashes each chunk within the limits, and finish turns the
 * outcome into what done receives.
 */
#include "shell/updater/package_download.hpp"

#include "lib/update/https_only.hpp"
#include "shell/updater/https_request.hpp"
#include "shell/updater/transfer_time.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>

namespace vesparo::shell {

namespace {

// What the network layer holds of a reply that has not been read yet.
constexpr qint64 READ_BUFFER_BYTES = 1 << 20;

// Each handler holds the state through a shared_ptr, so it stays alive until the last handler
// holding it is gone.
struct Download {
  update::MinisignVerifier verifier;
  VerifiedPackage package;
  QFile file;
  DownloadEvents events;
  DownloadLimits limits;
  // The announced Content-Length; none when the server sent no such header.
  std::optional<qint64> length;
  qint64 received = 0;
  // The bytes received since the last progress event; events carry these amounts, not totals.
  qint64 unreported = 0;
  QElapsedTimer since_report;
  // start acts once, whichever of the three reply handlers reaches it first.
  bool started = false;
  std::optional<Failure> failure;

  Download(update::MinisignVerifier v, VerifiedPackage p, DownloadEvents e, DownloadLimits l)
      : verifier(std::move(v)), package(std::move(p)), events(std::move(e)), limits(l) {}

  // Only the first failure is kept. Aborting still leads to finished, where finish returns that
  // failure.
  void give_up(QNetworkReply& reply, Failure why) {
    if (!failure) failure = std::move(why);
    reply.abort();
  }

  void start(QNetworkReply& reply) {
    if (started) return;
    started = true;
    const auto header = reply.header(QNetworkRequest::ContentLengthHeader);
    if (header.isValid()) length = header.toLongLong();
    // A too-large announced size is refused before any byte is written.
    if (length && *length > limits.max_package_bytes) {
      return give_up(reply, fail("update download refused: the package announces {} bytes, more "
                                 "than the {} an update may have",
                                 *length, limits.max_package_bytes));
    }
    events.started(length);
    since_report.start();
  }

  // Unbuffered, so a failed write is seen here, with its cause.
  bool write_all(const QByteArray& chunk) {
    // A write may take only part of the chunk, so the loop goes on from the offset; a write of 0
    // or -1 gives up.
    for (qint64 at = 0; at < chunk.size();) {
      const qint64 wrote = file.write(chunk.constData() + at, chunk.size() - at);
      if (wrote <= 0) return false;
      at += wrote;
    }
    return true;
  }

  Failure write_failure() const {
    // A resource error is reported as a full disk, naming the folder that holds the update folder.
    if (file.error() == QFileDevice::ResourceError) {
      return fail("update download failed: the disk holding {} is full",
                  package.folder->path().parent_path().string());
    }
    return fail("update download failed: writing {} failed: {}", package.file.string(),
                file.errorString().toStdString());
  }

  void report_progress(bool all) {
    if (unreported == 0) return;
    // Unless all is set, at most one event is sent per interval. For example, with a 200 ms
    // interval and chunks every 50 ms, one event carries about four chunks' summed size.
    if (!all && since_report.elapsed() < limits.progress_interval.count()) return;
    events.progress(unreported);
    unreported = 0;
    since_report.start();
  }

  void take(QNetworkReply& reply) {
    if (failure) return;
    const QByteArray chunk = reply.readAll();
    if (chunk.isEmpty()) return;
    // Checked before writing, so the file never grows past the package limit.
    if (received + chunk.size() > limits.max_package_bytes) {
      return give_up(reply, fail("update download failed: the server sent more than the {} bytes "
                                 "an update may have",
                                 limits.max_package_bytes));
    }
    if (!write_all(chunk)) return give_up(reply, write_failure());
    verifier.update({reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                     static_cast<std::size_t>(chunk.size())});
    received += chunk.size();
    unreported += chunk.size();
    report_progress(false);
    // For example, with 1000 bytes announced, chunks of 600 and 500 make 1100, and the download
    // gives up after the second chunk.
    if (length && received > *length) {
      give_up(reply, fail("update download failed: the server sent more than the {} bytes it "
                          "announced",
                          *length));
    }
  }

  Result<VerifiedPackage> finish(QNetworkReply& reply) {
    // A recorded failure outranks whatever the reply reports, including the error its own abort
    // causes.
    if (failure) return *failure;
    if (auto refused = refused_redirect(reply, "the update package")) return *refused;
    // A status of 0 means there was no HTTP status, and the later checks decide.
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
    // Flushing before close lets a late write error be reported as a write failure.
    if (!file.flush()) return write_failure();
    file.close();
    // Sends the bytes still unreported, whatever the interval, before the finished event.
    report_progress(true);
    events.finished();
    if (auto verified = verify(); !verified) return verified.failure();
    return std::move(package);
  }

  // A legacy signature is checked against the file as it lies on the disk, mapped
  // rather than read into memory.
  Result<void> verify() {
    // An empty download has nothing to map, so the verifier finishes without the file.
    if (!verifier.needs_whole_file() || received == 0) return verifier.finish();
    QFile whole(file.fileName());
    const uchar* mapped = whole.open(QIODevice::ReadOnly) ? whole.map(0, received) : nullptr;
    if (mapped == nullptr) {
      return fail("update download failed: reading {} failed: {}", package.file.string(),
                  whole.errorString().toStdString());
    }
    return verifier.finish({mapped, static_cast<std::size_t>(received)});
  }
};

}  // namespace

// Each failed early check calls done at once and returns. Once the request is sent, done is called
// from the finished handler.
void download_verified_package(QNetworkAccessManager& network, const update::Release& release,
                               const update::MinisignPublicKey& key, const DownloadLimits& limits,
                               QObject* context, DownloadEvents events, PackageDone done) {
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

  // A private folder that only this user can change before the installer reads the
  // package; the name is ours, never the server's.
  auto folder = UpdateFolder::create();
  if (!folder) return done(folder.failure());
  std::shared_ptr<UpdateFolder> shared_folder = std::move(*folder);
  // The package file always has the same name inside the new folder, and Download keeps the folder
  // alive for as long as it exists.
  VerifiedPackage package{shared_folder, shared_folder->path() / "update.deb"};
  auto download = std::make_shared<Download>(std::move(*verifier), std::move(package),
                                             std::move(events), limits);
  download->file.setFileName(QString::fromStdString(download->package.file.string()));
  // NewOnly fails if the file already exists, and Unbuffered makes a failed write show at the
  // write call itself.
  if (!download->file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
    return done(fail("update download failed: creating {} failed: {}",
                     download->package.file.string(), download->file.errorString().toStdString()));
  }

  QNetworkReply* reply = network.get(https_request(url));
  // Caps what the network layer holds in memory when the handlers fall behind.
  reply->setReadBufferSize(READ_BUFFER_BYTES);
  QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);

  // When a stall or deadline limit is reached, the download gives up with the limit's text.
  limit_transfer_time(*reply, {limits.stall, limits.deadline}, [download, reply](std::string what) {
    download->give_up(*reply, fail("update download failed: {}", what));
  });

  // Headers may come before any data, so a too-large announced size can be refused before data is
  // read.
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
                     // The reply is deleted later, not at once, because it is still running this
                     // handler.
                     reply->deleteLater();
                     // Takes the last bytes, which may arrive together with finished.
                     if (http_status(*reply) == 200) {
                       download->start(*reply);
                       download->take(*reply);
                     }
                     done(download->finish(*reply));
                   });
}

}  // namespace vesparo::shell
