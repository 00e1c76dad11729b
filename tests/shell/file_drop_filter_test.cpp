/*
 * Tests the application-wide event filter that turns file drags over a view's child into page
 * events on a sink. The fixture puts a child widget inside the view and a separate widget outside
 * it, installs the filter on the whole application and removes it afterwards. File drags give
 * enter, over, leave and drop events with paths and scaled positions relative to the view; text
 * drags and other widgets give none.
 */
#include "shell/file_drop_filter.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesparo::shell {
namespace {

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view name, nlohmann::ordered_json payload) override {
    events.emplace_back(std::string(name), std::move(payload));
  }
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
};

// The engine draws into a child widget of the view; drags land there.
class FileDropFilterTest : public testing::Test {
 protected:
  // sink is declared before filter and inner after view, so each exists before it is handed on.
  FileDropFilterTest() : inner(&view), filter(&view, sink) {
    view.resize(400, 300);
    inner.setGeometry(0, 20, 400, 280);
    inner.setAcceptDrops(true);
    elsewhere.setAcceptDrops(true);
    qApp->installEventFilter(&filter);
  }
  // The destructor body runs before the members are destroyed, so the filter is uninstalled while
  // it still exists.
  ~FileDropFilterTest() override { qApp->removeEventFilter(&filter); }

  QWidget view;
  QWidget inner;
  QWidget elsewhere;
  RecordingSink sink;
  FileDropFilter filter;
};

// Returns a heap-allocated QMimeData that the caller must delete, done here through unique_ptr.
QMimeData* files(std::initializer_list<const char*> paths) {
  auto* mime = new QMimeData();
  QList<QUrl> urls;
  for (const char* path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(path)));
  mime->setUrls(urls);
  return mime;
}

TEST_F(FileDropFilterTest, FileDragsBecomeTheFourPageEventsWithPathsAndPositions) {
  std::unique_ptr<QMimeData> mime(files({"/tmp/drops/Lead Tone.vps", "/tmp/drops/kick.wav"}));
  QDragEnterEvent enter(QPoint(10, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&inner, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(QPoint(30, 40), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&inner, &move);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&inner, &leave);
  QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&inner, &again);
  QDropEvent drop(QPointF(50, 60), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&inner, &drop);
  EXPECT_TRUE(drop.isAccepted());

  const double ratio = view.devicePixelRatioF();
  const nlohmann::ordered_json paths = {"/tmp/drops/Lead Tone.vps", "/tmp/drops/kick.wav"};
  ASSERT_EQ(sink.events.size(), 5u);
  EXPECT_EQ(sink.events[0].first, "shell://drag-enter");
  EXPECT_EQ(sink.events[0].second["paths"], paths);
  EXPECT_EQ(sink.events[1].first, "shell://drag-over");
  // Positions are in the view's content area: the inner widget sits 20 px down.
  EXPECT_EQ(sink.events[1].second["position"],
            (nlohmann::ordered_json{{"x", 30 * ratio}, {"y", 60 * ratio}}));
  EXPECT_EQ(sink.events[2].first, "shell://drag-leave");
  // drag-leave has no payload, so it is JSON null.
  EXPECT_TRUE(sink.events[2].second.is_null());
  // Index 3 is the second enter and is not checked; the drop at (50, 60) in the child becomes (50,
  // 80) in the view, times the ratio.
  EXPECT_EQ(sink.events[4].first, "shell://drag-drop");
  EXPECT_EQ(sink.events[4].second["paths"], paths);
  EXPECT_EQ(sink.events[4].second["position"],
            (nlohmann::ordered_json{{"x", 50 * ratio}, {"y", 80 * ratio}}));
}

TEST_F(FileDropFilterTest, TextDragsAndOtherWidgetsAreLeftAlone) {
  QMimeData text;
  text.setText("just words");
  QDragEnterEvent enter(QPoint(10, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&inner, &enter);
  QDragLeaveEvent leave;
  // The leave after a text-only enter emits nothing either.
  QCoreApplication::sendEvent(&inner, &leave);

  std::unique_ptr<QMimeData> mime(files({"/tmp/a.wav"}));
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  // elsewhere has no parent, so it lies outside the view, and this file drop on it emits nothing.
  QCoreApplication::sendEvent(&elsewhere, &drop);

  EXPECT_TRUE(sink.events.empty());
}

}  // namespace
}  // namespace vesparo::shell
