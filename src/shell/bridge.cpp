#include "shell/bridge.hpp"

namespace vesparo::shell {

Bridge::Bridge(Router router, ReplyPoster poster, QObject* parent)
    : QObject(parent), router_(std::move(router)), poster_(std::move(poster)) {}

void Bridge::invoke(double call_id, const QString& name, const QString& args_json) {
  // Answers always go through the queue, even from this thread, so the page sees
  // them in the order they were given.
  auto poster = poster_;
  router_(name.toStdString(), args_json.toStdString(),
          [poster, call_id](bool ok, std::string json) { poster(call_id, ok, std::move(json)); });
}

}  // namespace vesparo::shell
