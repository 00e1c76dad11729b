#pragma once
// Requests of the updater: HTTPS only, and redirects never to a less safe address. Their
// time limits are set on the reply (transfer_time.hpp), so that a limit reached is said.

#include "base/result.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace vesparo::shell {

inline QNetworkRequest https_request(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  return request;
}

// A redirect to a plain address is refused by the request's policy; says so.
inline std::optional<Failure> refused_redirect(const QNetworkReply& reply, std::string_view what) {
  if (reply.error() != QNetworkReply::InsecureRedirectError) return std::nullopt;
  const auto target =
      reply.url().resolved(reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
  return fail("refusing {} redirected to {}: updates travel only over HTTPS", what,
              target.toString().toStdString());
}

// The HTTP status of a finished reply, 0 when there was none.
inline int http_status(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace vesparo::shell
