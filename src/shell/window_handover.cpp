#include "shell/window_handover.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QWidget>

#include <memory>

namespace vesparo::shell {

namespace {

constexpr int HANDOVER_WAIT_MS = 2000;
constexpr char HANDOVER_REQUEST[] = "front\n";

}  // namespace

QString handover_name(const std::filesystem::path& data_dir) {
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(data_dir.string()),
                                                     QCryptographicHash::Sha256);
  return QStringLiteral("vesparo-librarian-") + QString::fromLatin1(digest.toHex().left(16));
}

HandoverListener::HandoverListener(const QString& name, QWidget* window) : window_(window) {
  // Only the holder of the data folder's lock gets here, so a socket of this name is
  // one a killed run left.
  QLocalServer::removeServer(name);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* asking = server_.nextPendingConnection()) {
      QObject::connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
      if (window_->isMinimized()) window_->showNormal();
      window_->raise();
      window_->activateWindow();
      asking->write(HANDOVER_REQUEST);
      asking->flush();
    }
  });
  server_.listen(name);
}

bool hand_over_to_running_window(const QString& name) {
  // The socket wants an application object; this start ends right after.
  std::unique_ptr<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char program[] = "vesparo-librarian";
    static char* argv[] = {program, nullptr};
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(HANDOVER_WAIT_MS)) return false;
  socket.write(HANDOVER_REQUEST);
  if (!socket.waitForBytesWritten(HANDOVER_WAIT_MS)) return false;
  // The answer says the window took the request.
  return socket.waitForReadyRead(HANDOVER_WAIT_MS) && socket.readAll() == HANDOVER_REQUEST;
}

}  // namespace vesparo::shell
