// The program as built for the end-to-end drop tests: the normal program, plus a
// local socket ($VESPARO_TEST_DROP_SOCKET) on which a test asks for file drags.
// Each request line is a JSON object {"event": "enter"|"move"|"leave"|"drop",
// "paths": [...], "x": ..., "y": ...} (x and y in the view's own pixels); the
// program sends the matching Qt drag event to the web view's focus proxy, the
// widget a desktop drag reaches, and answers "ok" or "error: <why>".
#include "shell/run.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QUrl>
#include <QWebEngineView>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

QWidget* drop_target() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* view = qobject_cast<QWebEngineView*>(widget)) {
      return view->focusProxy() != nullptr ? view->focusProxy() : view;
    }
  }
  return nullptr;
}

// One drag at a time: its data lives from the enter to the drop or leave.
std::unique_ptr<QMimeData> current_drag;

std::string send_drag(const std::string& line) {
  const auto request = nlohmann::json::parse(line, nullptr, false);
  if (!request.is_object()) return "error: not a JSON object";
  QWidget* target = drop_target();
  if (target == nullptr) return "error: no web view";
  const std::string event = request.value("event", "");
  const QPointF at(request.value("x", 0.0), request.value("y", 0.0));
  if (event == "enter" || !current_drag) {
    current_drag = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& path : request.value("paths", nlohmann::json::array())) {
      urls.append(QUrl::fromLocalFile(QString::fromStdString(path.get<std::string>())));
    }
    current_drag->setUrls(urls);
  }
  if (event == "enter") {
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, current_drag.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
  } else if (event == "move") {
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, current_drag.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
  } else if (event == "leave") {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    current_drag.reset();
  } else if (event == "drop") {
    QDropEvent drop(at, Qt::CopyAction, current_drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    current_drag.reset();
  } else {
    return "error: unknown event";
  }
  return "ok";
}

void listen_for_drags() {
  const char* name = std::getenv("VESPARO_TEST_DROP_SOCKET");
  if (name == nullptr || *name == '\0') return;
  auto* server = new QLocalServer(QCoreApplication::instance());
  QLocalServer::removeServer(QString::fromUtf8(name));
  server->listen(QString::fromUtf8(name));
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        while (socket->canReadLine()) {
          const std::string line = socket->readLine().trimmed().toStdString();
          socket->write(QByteArray::fromStdString(send_drag(line) + "\n"));
        }
      });
    }
  });
}
Q_COREAPP_STARTUP_FUNCTION(listen_for_drags)

}  // namespace

int main(int argc, char** argv) {
  return vesparo::shell::run(argc, argv);
}
