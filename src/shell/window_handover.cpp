#include "shell/window_handover.hpp"

#include "base/log_line.hpp"
#include "base/text_forms.hpp"
#include "lib/library/data_folder_lock.hpp"
#include "platform/os_error.hpp"
#include "platform/private_socket.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>

namespace vesparo::shell {

namespace {

constexpr char HANDOVER_REQUEST[] = "front\n";
constexpr qint64 HANDOVER_REQUEST_SIZE = sizeof HANDOVER_REQUEST - 1;
// Between two tries while nothing listens yet: the next try is cheap, but the window it
// waits for is seconds away.
constexpr std::chrono::milliseconds RETRY_PAUSE{100};
// A second start writes its request as it connects, so a connection still silent after
// this long is not one.
constexpr std::chrono::seconds HANDOVER_SILENCE_BOUND{5};

void let_go(QLocalSocket* asking) {
  asking->abort();
  asking->deleteLater();
}

void hold_at_most(const QLocalServer& server, qsizetype most) {
  QList<QLocalSocket*> held;
  for (QLocalSocket* asking : server.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
    if (asking->state() != QLocalSocket::UnconnectedState) held.append(asking);
  }
  // Children are in the order they came.
  for (qsizetype oldest = 0; oldest + most < held.size(); ++oldest) let_go(held[oldest]);
}

// One second start's wait, driven by its deadline: the request to a window that was
// reached stays open until it is answered, the connection drops (its program ended) or
// the time is up; while nothing listens, the folder is tried again and again.
class HandoverWait {
 public:
  // With `pause_at_notice`, the wait ends where its notice is due instead of calling
  // `waiting`, and run() gives back what it waits for.
  HandoverWait(const std::filesystem::path& data_dir, std::chrono::milliseconds bound,
               const std::function<void(const std::string&)>& waiting, bool pause_at_notice)
      : data_dir_(data_dir),
        address_(handover_address(data_dir)),
        waiting_(waiting),
        pause_at_notice_(pause_at_notice) {
    retry_.setSingleShot(true);
    retry_.setInterval(RETRY_PAUSE);
    QObject::connect(&retry_, &QTimer::timeout, &socket_, [this] { ask_window(); });
    notice_.setSingleShot(true);
    QObject::connect(&notice_, &QTimer::timeout, &socket_, [this] { say_waiting(); });
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline_, &QTimer::timeout, &socket_, [this] { give_up(); });
    deadline_.setInterval(bound);

    QObject::connect(&socket_, &QLocalSocket::connected, &socket_, [this] { on_connected(); });
    QObject::connect(&socket_, &QLocalSocket::readyRead, &socket_, [this] { on_answer(); });
    QObject::connect(&socket_, &QLocalSocket::errorOccurred, &socket_, [this] { on_lost(); });
    QObject::connect(&socket_, &QLocalSocket::disconnected, &socket_, [this] { on_lost(); });
  }

  HandoverBegun run() {
    if (!take_folder()) {
      deadline_.start();
      notice_.start(HANDOVER_NOTICE_DELAY);
      ask_window();
      if (!end_ && !paused_) loop_.exec();
    }
    if (paused_) return HandoverBegun{.outcome = std::nullopt, .waiting = waiting_text()};
    return HandoverBegun{.outcome = std::move(end_), .waiting = {}};
  }

 private:
  void ask_window() {
    if (end_) return;
    socket_.abort();
    // With no place to listen, no window does: only the folder can be waited for.
    if (!address_) {
      if (!take_folder()) retry_.start();
      return;
    }
    asking_ = true;
    socket_.connectToServer(*address_);
  }

  void on_connected() {
    if (!asking_) return;
    request_unanswered_ = true;
    socket_.write(HANDOVER_REQUEST);
  }

  // The answer says the window took the request.
  void on_answer() {
    if (!asking_ || socket_.bytesAvailable() < HANDOVER_REQUEST_SIZE) return;
    if (socket_.read(HANDOVER_REQUEST_SIZE) == HANDOVER_REQUEST) {
      finish(Handover{.window_came_forward = true});
    }
  }

  // No window yet, or its program has ended: the lock tells which.
  void on_lost() {
    if (!asking_ || end_) return;
    asking_ = false;
    request_unanswered_ = false;
    if (!take_folder()) retry_.start();
  }

  std::string waiting_text() const {
    const char* what = request_unanswered_ ? "it to answer" : "its window";
    return fmt::format("{}; waiting for {}", refusal_, what);
  }

  void say_waiting() {
    if (end_) return;
    if (!pause_at_notice_) {
      waiting_(waiting_text());
      return;
    }
    paused_ = true;
    stop();
  }

  // The refusal stands as the last try left it: a program that ends drops its window's
  // connection, which tries the folder at once, and while nothing listens the folder is
  // tried at every pause.
  void give_up() {
    if (end_) return;
    if (request_unanswered_) {
      finish(Handover{.folder = fail("another VESPARO Librarian is running with the data "
                                     "folder {} but does not answer",
                                     path_text(data_dir_))});
    } else {
      finish(Handover{.folder = Failure{refusal_}});
    }
  }

  bool take_folder() {
    Result<platform::ProcessLock> folder = lock_data_folder(data_dir_);
    if (!folder) {
      refusal_ = folder.error();
      return false;
    }
    finish(Handover{.folder = std::move(folder)});
    return true;
  }

  void finish(Handover handover) {
    if (end_) return;
    end_ = std::move(handover);
    stop();
  }

  void stop() {
    asking_ = false;
    QObject::disconnect(&socket_, nullptr, nullptr, nullptr);
    socket_.abort();
    retry_.stop();
    notice_.stop();
    deadline_.stop();
    loop_.quit();
  }

  const std::filesystem::path& data_dir_;
  const Result<QString> address_;
  const std::function<void(const std::string&)>& waiting_;
  const bool pause_at_notice_;
  // The wait ended where its notice was due, with nothing decided.
  bool paused_ = false;
  QEventLoop loop_;
  QTimer retry_;
  QTimer notice_;
  QTimer deadline_;
  // A try is under way; what a socket says between tries is the last one's echo.
  bool asking_ = false;
  // A window took the request and has not answered it.
  bool request_unanswered_ = false;
  std::string refusal_;
  std::optional<Handover> end_;
  // Last, so it goes first: what it says as it closes finds everything else still there.
  QLocalSocket socket_;
};

}  // namespace

Result<QString> handover_address(const std::filesystem::path& data_dir) {
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(data_dir.string()),
                                                     QCryptographicHash::Sha256);
  const std::string name = "vesparo-librarian-" + digest.toHex().left(16).toStdString();
  std::filesystem::path address;
  if (auto error = platform::private_socket_address(name, data_dir, address)) {
    return fail("no private place for the hand-over socket: {}", platform::os_error_text(error));
  }
  return QString::fromStdString(path_text(address));
}

HandoverListener::HandoverListener(const std::filesystem::path& data_dir, QWidget* window)
    : server_(this), window_(window) {
  const Result<QString> address = handover_address(data_dir);
  if (!address) {
    log_line(fmt::format("a second start cannot reach this window: {}", address.error()));
    return;
  }
  // Only the holder of the data folder's lock gets here, so a socket of this name is
  // one a killed run left.
  QLocalServer::removeServer(*address);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* asking = server_.nextPendingConnection()) {
      take_request_from(asking);
      // A second start's connection is the latest, so the oldest go.
      hold_at_most(server_, MOST_HANDOVER_CONNECTIONS);
    }
  });
  if (!server_.listen(*address)) {
    log_line(fmt::format("a second start cannot reach this window: {}",
                         server_.errorString().toStdString()));
  }
}

// The answer says the request was taken, so it comes once the request has: a connection
// that says nothing or something else neither brings the window forward nor stays.
void HandoverListener::take_request_from(QLocalSocket* asking) {
  // Whatever a peer sends, the window holds no more of it than a request.
  asking->setReadBufferSize(HANDOVER_REQUEST_SIZE);
  QObject::connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
  QObject::connect(asking, &QLocalSocket::errorOccurred, asking, [asking] { let_go(asking); });
  auto* silence = new QTimer(asking);
  silence->setSingleShot(true);
  QObject::connect(silence, &QTimer::timeout, asking, [asking] { let_go(asking); });
  silence->start(HANDOVER_SILENCE_BOUND);
  QObject::connect(asking, &QLocalSocket::readyRead, this, [this, asking, silence] {
    if (asking->bytesAvailable() < HANDOVER_REQUEST_SIZE) return;
    if (asking->read(HANDOVER_REQUEST_SIZE) != HANDOVER_REQUEST) {
      let_go(asking);
      return;
    }
    silence->stop();
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
    asking->write(HANDOVER_REQUEST);
    // Closes once the answer is out; a peer gone first ends it with an error instead.
    asking->disconnectFromServer();
  });
}

namespace {

// The socket and its timers want an application object, though no window: without one
// of the caller's, a plain one lives for the wait alone, and a window's own can be made
// afterwards.
HandoverBegun wait_for_window(const std::filesystem::path& data_dir,
                              std::chrono::milliseconds bound,
                              const std::function<void(const std::string&)>& waiting,
                              bool pause_at_notice) {
  std::unique_ptr<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char program[] = "vesparo-librarian";
    static char* argv[] = {program, nullptr};
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  return HandoverWait(data_dir, bound, waiting, pause_at_notice).run();
}

}  // namespace

HandoverBegun begin_hand_over(const std::filesystem::path& data_dir,
                              std::chrono::milliseconds bound) {
  return wait_for_window(data_dir, bound, {}, true);
}

Handover hand_over_to_running_window(const std::filesystem::path& data_dir,
                                     std::chrono::milliseconds bound,
                                     const std::function<void(const std::string&)>& waiting) {
  return std::move(*wait_for_window(data_dir, bound, waiting, false).outcome);
}

}  // namespace vesparo::shell
