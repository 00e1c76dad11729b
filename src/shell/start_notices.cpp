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

std::unique_ptr<QMessageBox> message_box(QMessageBox::Icon icon, const QString& title,
                                         const std::string& text) {
  auto box =
      std::make_unique<QMessageBox>(icon, title, QString::fromStdString(text), QMessageBox::Ok);
  box->setWindowIcon(QIcon(QStringLiteral(":/vesparo/icon-32.png")));
  return box;
}

}  // namespace

bool notices_can_be_shown() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  return platform::display_at_hand() || (chosen != nullptr && *chosen != '\0');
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
