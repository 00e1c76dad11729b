#pragma once
// The object the page reaches over the web channel: one slot for every call and
// two signals that carry answers and events back.

#include "shell/reply.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace vesparo::shell {

class Bridge : public QObject {
  Q_OBJECT

 public:
  // Routes one call; must answer through the reply exactly once, now or later.
  using Router = std::function<void(std::string name, std::string args_json, Reply reply)>;
  using ReplyPoster = std::function<void(double call_id, bool ok, std::string json)>;

  Bridge(Router router, ReplyPoster poster, QObject* parent = nullptr);

  Q_INVOKABLE void invoke(double call_id, const QString& name, const QString& args_json);

 Q_SIGNALS:
  void reply(double call_id, bool ok, const QString& json);
  void pageEvent(const QString& name, const QString& json);

 private:
  Router router_;
  ReplyPoster poster_;
};

}  // namespace vesparo::shell
