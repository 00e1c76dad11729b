/*
 * Builds a whole window around an embedded, Brotli-compressed test page, then drives it with
 * synthetic input events and page scripts. The page sends its calls to the bridge, the bridge
 * passes them to the command router, and replies and events go back through the page channel. The
 * page's script records every event it listens to and answers the window's close requests, so each
 * test reads its results back through evaluate. The fixture waits until the page's first call has
 * come back, which proves the whole path works before any test runs.
 */
#include "shell/app_context.hpp"
#include "shell/bridge.hpp"
#include "shell/command_router.hpp"
#include "shell/facilities.hpp"
#include "shell/file_drop_filter.hpp"
#include "shell/main_window.hpp"
#include "shell/page_channel.hpp"
#include "shell/page_scheme.hpp"
#include "shell/zoom_guard.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesparo::shell {
namespace {

// Listens to everything the test sends and records it in order.
constexpr char TEST_PAGE[] = R"(<!doctype html>
<html><head><title>window test</title></head>
<body>
<a id="external" href="https://example.com/manual" target="_blank">manual</a>
<a id="plain" href="https://example.com/plain">plain</a>
<script>
  window.__seen = [];
  for (const name of ['shell://drag-enter', 'shell://drag-over', 'shell://drag-leave',
                      'shell://drag-drop', 'test://from-thread']) {
    window.__VESPARO_BRIDGE__.listen(name, (e) => window.__seen.push(e));
  }
  window.__VESPARO_BRIDGE__.invoke('plugin:app|version').then((v) => { window.__ready = v; });
  window.__asked = 0;
  window.__VESPARO_BRIDGE__.onCloseRequest(() => { window.__asked++; return window.__mayClose; });
</script>
</body></html>)";

// The buffer is sized by Brotli's bound for the worst case, then cut to the number of bytes the
// encoder reports; quality 5 with the text mode.
std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// Runs the event loop until check holds; false after the guard time.
bool run_until(const std::function<bool()>& check, int guard_ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  // The check runs before each 20 ms slice of events, so a check that already holds returns at
  // once; a check that never holds turns the call into a plain wait of guard_ms.
  while (!check()) {
    if (timer.elapsed() > guard_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// runJavaScript answers later through its callback, so the event loop runs until a result arrives.
// The scripts return JSON text or 'null' so that the result parses. Parsing without exceptions
// gives a discarded value on bad text, and "null" is parsed when no result came.
nlohmann::json evaluate(QWebEnginePage* page, const QString& script) {
  std::optional<QString> result;
  page->runJavaScript(script, [&](const QVariant& value) { result = value.toString(); });
  EXPECT_TRUE(run_until([&] { return result.has_value(); }));
  return nlohmann::json::parse(result.value_or("null").toStdString(), nullptr, false);
}

class WindowTest : public testing::Test {
 protected:
  // Members are built in declaration order, and the initializers rely on it: stored before
  // context, app and opener before router, channel before bridge.
  WindowTest()
      : stored(compress(TEST_PAGE)),
        context(*build_app_context(
            generated_app_config(),
            EmbeddedFiles({{"/index.html", stored, std::string(TEST_PAGE).size()}}))),
        opener([this](const QUrl& url) {
          opened.push_back(url.toString().toStdString());
          return true;
        }),
        router(context.permissions, {&app, &opener},
               [](std::string, std::string, Reply) { return false; }),
        bridge(
            [this](std::string name, std::string args, Reply reply) {
              router.route(std::move(name), std::move(args), std::move(reply));
            },
            [this](double id, bool ok, std::string json) {
              channel->post_reply(id, ok, std::move(json));
            }) {
    // The facilities get a process control whose exit and restart do nothing, so no command can
    // end or restart the test.
    for (Facility* facility : std::initializer_list<Facility*>{&app, &opener}) {
      facility->start(FacilityEnvironment{context, no_process});
    }
    // The scheme handler serves context.files and is made with the profile as its parent.
    profile.installUrlSchemeHandler(PAGE_SCHEME, new PageSchemeHandler(context.files, &profile));
    channel->attach(&bridge);
    window = new MainWindow(context, &profile, &bridge,
                            [this](const QUrl& url) { opener.open(url.toString().toStdString()); });
    // The drop filter and zoom guard are optional members because both need the window's view,
    // which exists only from here on.
    filter.emplace(window->view(), events);
    qApp->installEventFilter(&*filter);
    zoom_guard.emplace(window->view());
    qApp->installEventFilter(&*zoom_guard);
    window->show();
    // The page's 'plugin:app|version' call resolves to "1.0.1" only once the scheme, bridge,
    // router and app facility all work.
    EXPECT_TRUE(run_until([&] {
      return evaluate(window->page(), "JSON.stringify(window.__ready ?? null)") == "1.0.1";
    }));
  }

  // The filters come off the application before the window they point into is deleted, and the
  // channel is detached first.
  ~WindowTest() override {
    qApp->removeEventFilter(&*filter);
    qApp->removeEventFilter(&*zoom_guard);
    channel->detach();
    delete window;
  }

  nlohmann::json seen() { return evaluate(window->page(), "JSON.stringify(window.__seen)"); }

  struct NoProcess final : ProcessControl {
    void exit(int) override {}
    void restart() override {}
  } no_process;
  std::vector<std::uint8_t> stored;
  AppContext context;
  std::vector<std::string> opened;
  AppFacility app;
  OpenerFacility opener;
  CommandRouter router;
  std::shared_ptr<PageChannel> channel = std::make_shared<PageChannel>();
  PageEvents events{channel};
  Bridge bridge;
  QWebEngineProfile profile;  // off the record: the test keeps nothing
  MainWindow* window = nullptr;
  std::optional<FileDropFilter> filter;
  std::optional<ZoomGuard> zoom_guard;
};

TEST_F(WindowTest, TheWindowHasItsConfiguredTitleAndSizes) {
  EXPECT_EQ(window->windowTitle(), "VESPARO Librarian");
  // These are the configured size and minimum, the same 1760×980 and 1140×700 that window_fit_test
  // fits.
  EXPECT_EQ(window->size(), QSize(1760, 980));
  EXPECT_EQ(window->minimumSize(), QSize(1140, 700));
  EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_FALSE(window->isMaximized());
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_EQ(window->page()->url().toString(), "app://localhost/index.html");
}

// The window is fitted again only when the window system changes its frame, never
// against the user's own move or resize.
TEST_F(WindowTest, AWindowTheUserMovesPartlyOffTheScreenStaysThere) {
  // Waits 1.5 s, using a check that never holds, so that the window's own checks after showing are
  // over before the user's move.
  run_until([] { return false; }, 1500);  // past the checks after showing
  window->move(1000, 500);
  window->resize(1500, 900);
  run_until([] { return false; }, 300);
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(1000, 500));
  EXPECT_EQ(window->size(), QSize(1500, 900));
}

TEST_F(WindowTest, ADroppedFileReachesThePageWithItsFullPathAndPosition) {
  // Input is sent straight to the view's focus proxy rather than to the window.
  QWidget* target = window->view()->focusProxy();
  ASSERT_NE(target, nullptr);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/home/player/Sounds/Lead Tone.vps"),
                QUrl::fromLocalFile("/home/player/Sounds/kick.wav")});
  QDragEnterEvent enter(QPoint(100, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(QPoint(110, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(120, 70), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);

  nlohmann::json events_seen;
  // Three events are expected: enter, over and drop, with no leave.
  ASSERT_TRUE(run_until([&] { return (events_seen = seen()).size() == 3; })) << events_seen;
  // The page gets the drop position in device pixels, so at a ratio of 2 the point 120,70 arrives
  // as 240,140.
  const double ratio = window->view()->devicePixelRatioF();
  EXPECT_EQ(events_seen[0]["event"], "shell://drag-enter");
  EXPECT_EQ(events_seen[1]["event"], "shell://drag-over");
  EXPECT_EQ(events_seen[2]["event"], "shell://drag-drop");
  EXPECT_EQ(events_seen[2]["payload"]["paths"],
            nlohmann::json({"/home/player/Sounds/Lead Tone.vps", "/home/player/Sounds/kick.wav"}));
  EXPECT_EQ(events_seen[2]["payload"]["position"]["x"], 120 * ratio);
  EXPECT_EQ(events_seen[2]["payload"]["position"]["y"], 70 * ratio);
  // The page stays where it is: the engine never navigates to the dropped file.
  EXPECT_EQ(window->page()->url().toString(), "app://localhost/index.html");
}

TEST_F(WindowTest, EventsFromOtherThreadsArriveInOrderWithoutWaiting) {
  std::thread sender([&] {
    for (int i = 0; i < 200; ++i) events.emit("test://from-thread", {{"i", i}});
  });
  // All 200 events are queued before the loop runs, so both their order and the emit not waiting
  // on the window are tested.
  sender.join();  // finishes without the window thread running its loop

  nlohmann::json events_seen;
  ASSERT_TRUE(run_until([&] { return (events_seen = seen()).size() == 200; }))
      << events_seen.size();
  for (int i = 0; i < 200; ++i) EXPECT_EQ(events_seen[i]["payload"]["i"], i);
}

TEST_F(WindowTest, ExternalLinksGoToTheOpenerAndThePageStays) {
  evaluate(window->page(), "document.getElementById('external').click(); 'null'");
  ASSERT_TRUE(run_until([&] { return !opened.empty(); }));
  EXPECT_EQ(opened.front(), "https://example.com/manual");

  // A navigation that slips past the page is refused and handed over as well.
  evaluate(window->page(), "location.href = 'https://example.com/away'; 'null'");
  ASSERT_TRUE(run_until([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened.back(), "https://example.com/away");
  evaluate(window->page(), "location.href = 'file:///etc/passwd'; 'null'");
  // The 300 ms wait gives a wrongful open of the file address time to show up in the list.
  run_until([] { return false; }, 300);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(window->page()->url().toString(), "app://localhost/index.html");
}

TEST_F(WindowTest, ZoomHotKeysAreOff) {
  QWidget* target = window->view()->focusProxy();
  ASSERT_NE(target, nullptr);
  // Ctrl with the wheel and Ctrl with plus, three times each; neither may change the zoom or the
  // page's pixel ratio.
  for (int i = 0; i < 3; ++i) {
    QWheelEvent wheel(QPointF(200, 200), QPointF(200, 200), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    QCoreApplication::sendEvent(target, &plus);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    QCoreApplication::sendEvent(target, &release);
  }
  run_until([] { return false; }, 500);
  EXPECT_EQ(window->page()->zoomFactor(), 1.0);
  EXPECT_EQ(evaluate(window->page(), "JSON.stringify(window.devicePixelRatio)"), 1.0);
}

TEST_F(WindowTest, TheCloseAsksThePageFirstAndClosesOnlyWhenThePageAgrees) {
  struct Case {
    const char* answer;
    const char* set_up;
    bool closes;
  };
  const Case cases[] = {
      {"a long job runs: the page asks the user", "window.__mayClose = false; 'null'", false},
      {"nothing runs", "window.__mayClose = true; 'null'", true},
      {"no question handed over", "window.__VESPARO_BRIDGE__.onCloseRequest(null); 'null'", true},
      // Busy for longer than the window waits, then it would have said no.
      {"the page does not answer in time",
       "window.__VESPARO_BRIDGE__.onCloseRequest(() => { const end = Date.now() + 5000; "
       "while (Date.now() < end) {} return false; }); 'null'",
       true},
  };
  auto asked = [&] { return evaluate(window->page(), "JSON.stringify(window.__asked)"); };
  for (const auto& c : cases) {
    // A case that closed the window leaves it hidden, so it is shown again for the next one.
    if (!window->isVisible()) window->show();
    evaluate(window->page(), c.set_up);
    const auto before = asked();
    window->close();
    if (c.closes) {
      // Up to 10 s, because the slow case keeps the page busy for 5 s.
      EXPECT_TRUE(run_until([&] { return !window->isVisible(); }, 10000)) << c.answer;
    } else {
      // The counter changing proves the page was asked before the window is checked as still
      // shown.
      ASSERT_TRUE(run_until([&] { return asked() != before; })) << c.answer;
      run_until([] { return false; }, 300);
      EXPECT_TRUE(window->isVisible()) << c.answer;
    }
  }
  // Only the first two cases' handler counts; the third removes it and the fourth puts in one that
  // does not count.
  EXPECT_EQ(asked(), 2);  // the first two cases' question; the others have none or their own
}

}  // namespace
}  // namespace vesparo::shell
