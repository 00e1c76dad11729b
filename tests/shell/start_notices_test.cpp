// What a start that waits for another program shows: each notice on the log and in a
// window a desktop user sees; the refusal holds the start until it is closed or the
// system asks the program to stop. Where no window would be seen, the log alone.

#include "shell/start_notices.hpp"

#include "support/scoped_environment.hpp"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

namespace vesparo::shell {
namespace {

const QString TITLE = QStringLiteral("VESPARO Librarian");

class StartNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    notices_ = std::make_unique<StartNotices>(1, arguments_, TITLE, log_, true);
  }
  void TearDown() override {
    notices_.reset();
    std::fclose(log_);
  }

  std::string logged() {
    std::string text(static_cast<std::size_t>(std::ftell(log_)), '\0');
    std::rewind(log_);
    text.resize(std::fread(text.data(), 1, text.size(), log_));
    return text;
  }

  // The texts of the message windows on screen.
  static QStringList shown_messages() {
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box != nullptr && box->isVisible()) texts << box->windowTitle() + ": " + box->text();
    }
    return texts;
  }

  char program_[18] = "vesparo-librarian";
  char* arguments_[2] = {program_, nullptr};
  std::FILE* log_ = nullptr;
  std::unique_ptr<StartNotices> notices_;
};

TEST_F(StartNoticesTest, TheWaitingNoticeIsLoggedAndShownUntilTheWaitIsOver) {
  notices_->waiting("busy; waiting for it to answer");
  EXPECT_EQ(logged(), "vesparo-librarian: busy; waiting for it to answer\n");
  EXPECT_EQ(shown_messages(), QStringList{TITLE + ": busy; waiting for it to answer"});
  notices_->wait_over();
  EXPECT_TRUE(shown_messages().isEmpty());
}

TEST_F(StartNoticesTest, TheRefusalIsLoggedAndShownModallyUntilTheUserClosesIt) {
  notices_->waiting("busy; waiting for it to answer");
  QString modal;
  QStringList shown;
  QTimer::singleShot(0, [&] {
    shown = shown_messages();
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Without a message to close, the refusal must not hold the test.
    if (box == nullptr) {
      QCoreApplication::quit();
      return;
    }
    modal = box->windowTitle() + ": " + box->text();
    box->accept();
  });
  notices_->refused("busy but does not answer");
  EXPECT_EQ(modal, TITLE + ": busy but does not answer");
  EXPECT_EQ(shown, QStringList{modal});
  EXPECT_EQ(logged(),
            "vesparo-librarian: busy; waiting for it to answer\n"
            "vesparo-librarian: busy but does not answer\n");
  EXPECT_TRUE(shown_messages().isEmpty());
}

TEST_F(StartNoticesTest, TheRefusalEndsWhenTheSystemAsksTheProgramToStop) {
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  notices_->refused("busy but does not answer");
  EXPECT_TRUE(shown_messages().isEmpty());
}

// Every message window shown while it is installed, however briefly.
class ShownMessages : public QObject {
 public:
  ShownMessages() { qApp->installEventFilter(this); }
  ~ShownMessages() override { qApp->removeEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) texts << box->text();
    return false;
  }
};

TEST_F(StartNoticesTest, WithoutWindowsEachNoticeIsLoggedAloneAndTheRefusalHoldsNothing) {
  notices_ = std::make_unique<StartNotices>(1, arguments_, TITLE, log_, false);
  ShownMessages shown;
  notices_->waiting("busy; waiting for its window");
  // A message shown all the same is closed, so that the test ends and says so.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  closer.start(0);
  notices_->refused("busy");
  closer.stop();
  EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join(", ").toStdString();
  EXPECT_EQ(logged(), "vesparo-librarian: busy; waiting for its window\nvesparo-librarian: busy\n");
}

// A window is made only where a person would see it: never on the platforms scripts and
// tests run on, nor on a display that is named but answers nobody.
TEST(StartNoticesShown, OnlyWhereTheToolkitsDisplayAnswers) {
  const struct {
    const char* platform;  // nullptr: none chosen
    const char* display;   // nullptr: unset
  } unseen[] = {
      {"offscreen", nullptr},
      {"offscreen", ":7391"},
      {"offscreen:configfile=/nowhere.json", nullptr},
      {"minimal", nullptr},
      {"xcb", nullptr},
      // A display number nobody serves: its socket is missing.
      {"xcb", ":7391"},
      {nullptr, ":7391"},
      {nullptr, nullptr},
      {"wayland;xcb", ":7391"},
      {"xcb;offscreen", ":7391"},
  };
  testing::ScopedEnvironment environment;
  environment.unset("WAYLAND_DISPLAY");
  for (const auto& start : unseen) {
    SCOPED_TRACE(std::string(start.platform ? start.platform : "(none)") + " on " +
                 (start.display ? start.display : "(no display)"));
    if (start.platform != nullptr) {
      environment.set("QT_QPA_PLATFORM", start.platform);
    } else {
      environment.unset("QT_QPA_PLATFORM");
    }
    if (start.display != nullptr) {
      environment.set("DISPLAY", start.display);
    } else {
      environment.unset("DISPLAY");
    }
    EXPECT_FALSE(notices_can_be_shown());
  }
  environment.restore();
}

}  // namespace
}  // namespace vesparo::shell
