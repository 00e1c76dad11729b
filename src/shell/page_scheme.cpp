/*
 * Registers the app scheme with the web engine and answers its requests from the embedded files. A
 * request is refused unless it is a GET to the page host and names a file that exists and
 * decompresses. An empty or root path means the index page. Each file's content is copied into a
 * buffer owned by the job and sent with a MIME type chosen from its path.
 */
#include "shell/page_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace vesparo::shell {

void register_page_scheme() {
  QWebEngineUrlScheme scheme(PAGE_SCHEME);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // The method is checked before the host, so a non-GET request to any host is denied rather than
  // not found.
  if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  if (url.host() != PAGE_HOST) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);

  std::string path = url.path(QUrl::FullyDecoded).toStdString();
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedFile* file = files_.find(path);
  if (file == nullptr) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  auto content = decompress(*file);
  if (!content) return job->fail(QWebEngineUrlRequestJob::RequestFailed);

  // Parenting the buffer to the job deletes it with the job, once the engine has read the reply.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(content->data(), static_cast<qsizetype>(content->size())));
  buffer->open(QIODevice::ReadOnly);
  job->reply(
      QByteArray(mime_type_for(path).data(), static_cast<qsizetype>(mime_type_for(path).size())),
      buffer);
}

}  // namespace vesparo::shell
