#include "shell/start_notices.hpp"

#include "platform/display.hpp"
#include "shell/quit_on_signals.hpp"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <fmt/format.h>

#include <cstdlib>

namespace vesparo::shell {

namespace {

#ifdef Q_OS_WIN
constexpr char DEFAULT_PLATFORM[] = "windows";
#else
constexpr char DEFAULT_PLATFORM[] = "xcb";
#endif

std::unique_ptr<QMessageBox> message_box(QMessageBox::Icon icon, const QString& title,
                                         const std::string& text) {
  auto box =
      std::make_unique<QMessageBox>(icon, title, QString::fromStdString(text), QMessageBox::Ok);
  box->setWindowIcon(QIcon(QStringLiteral(":/vesparo/icon-32.png")));
  return box;
}

}  // namespace

bool notices_can_be_shown() {
  // The toolkit takes the first platform of the chosen list that starts, its own default
  // when none is chosen.
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const QString platforms = chosen != nullptr && *chosen != '\0'
                                ? QString::fromLocal8Bit(chosen)
                                : QString::fromLatin1(DEFAULT_PLATFORM);
  for (const QString& platform : platforms.split(u';', Qt::SkipEmptyParts)) {
    const QString name = platform.section(u':', 0, 0);
    // A desktop's window system starts only where its display answers; otherwise the
    // toolkit goes on to the next.
    if (name == u"xcb" || name == u"windows") {
      if (platform::display_at_hand()) return true;
      continue;
    }
    // A Wayland display is not asked for: the desktops that have one serve X beside it,
    // and without X a refusal ends on standard error rather than in a dialog unseen.
    if (name.startsWith(u"wayland")) continue;
    // Offscreen, minimal and the like start, but show nothing to anybody.
    return false;
  }
  return false;
}

StartNotices::StartNotices(int argc, char** argv, QString title, std::FILE* log, bool in_windows)
    : title_(std::move(title)),
      log_(log),
      in_windows_(in_windows),
      argc_(argc),
      arguments_(argv, argv + argc) {
  // Without a display, the toolkit could not even start, and would end the program with
  // a text about its own plug-ins.
  if (!in_windows_ || QCoreApplication::instance() != nullptr) return;
  for (auto& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  application_ = std::make_unique<QApplication>(argc_, argv_.data());
}

StartNotices::~StartNotices() {
  // The windows go before the application object they belong to.
  waiting_box_.reset();
}

void StartNotices::say(const std::string& text) {
  fmt::print(log_, "vesparo-librarian: {}\n", text);
  std::fflush(log_);
}

void StartNotices::waiting(const std::string& text) {
  say(text);
  if (!in_windows_) return;
  waiting_box_ = message_box(QMessageBox::Information, title_, text);
  // Closing it only hides it: the start goes on waiting and says how that ended.
  waiting_box_->setModal(false);
  waiting_box_->show();
}

void StartNotices::wait_over() {
  waiting_box_.reset();
}

void StartNotices::refused(const std::string& text) {
  wait_over();
  say(text);
  if (!in_windows_) return;
  auto box = message_box(QMessageBox::Critical, title_, text);
  // The application's own loop, so that a request to stop ends the message as it ends
  // the main window.
  QuitOnSignals quit_on_signals;
  QObject::connect(box.get(), &QDialog::finished, qApp, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  box->setModal(true);
  box->show();
  QApplication::exec();
}

}  // namespace vesparo::shell
