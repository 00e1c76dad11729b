#include "shell/window_handover.hpp"

#include "lib/library/data_folder_lock.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <thread>

namespace vesparo::shell {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char HANDOVER_REQUEST[] = "front\n";
constexpr qint64 HANDOVER_REQUEST_SIZE = sizeof HANDOVER_REQUEST - 1;
// Between two tries while nothing listens yet: the next try is cheap, but the window it
// waits for is seconds away.
constexpr std::chrono::milliseconds RETRY_PAUSE{100};

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// One request to the window listening under `name`; true when it answered. Connecting
// fails at once while nothing listens; a window that was reached has until `deadline` to
// answer, and a program that ends meanwhile drops the connection.
bool ask_window_to_come_forward(const QString& name, Clock::time_point deadline) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(milliseconds_left(deadline))) return false;
  socket.write(HANDOVER_REQUEST);
  if (!socket.waitForBytesWritten(milliseconds_left(deadline))) return false;
  // The answer says the window took the request.
  while (socket.bytesAvailable() < HANDOVER_REQUEST_SIZE) {
    if (!socket.waitForReadyRead(milliseconds_left(deadline))) return false;
  }
  return socket.read(HANDOVER_REQUEST_SIZE) == HANDOVER_REQUEST;
}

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

Handover hand_over_to_running_window(const std::filesystem::path& data_dir,
                                     std::chrono::milliseconds bound,
                                     const std::function<void()>& waiting) {
  // The socket wants an application object; the window makes its own afterwards.
  std::unique_ptr<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char program[] = "vesparo-librarian";
    static char* argv[] = {program, nullptr};
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  const QString name = handover_name(data_dir);
  const Clock::time_point deadline = Clock::now() + bound;
  for (bool first = true;; first = false) {
    if (ask_window_to_come_forward(name, deadline)) return Handover{.window_came_forward = true};
    // No window yet, or its program has ended: the lock tells which.
    Handover handover{.folder = lock_data_folder(data_dir)};
    if (handover.folder || Clock::now() >= deadline) return handover;
    if (first) waiting();
    std::this_thread::sleep_for(RETRY_PAUSE);
  }
}

}  // namespace vesparo::shell
