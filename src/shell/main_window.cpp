#include "shell/main_window.hpp"

#include "shell/bridge.hpp"
#include "shell/page_scheme.hpp"
#include "shell/window_fit.hpp"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace vesparo::shell {

namespace {

QString resource_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing resource %s", qPrintable(path));
  return QString::fromUtf8(file.readAll());
}

// The channel's client, then the bridge on it, then the link handling: all before
// the page's own script, on every load.
QWebEngineScript bridge_script() {
  QString source = resource_text(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  source += QStringLiteral("\n") + resource_text(QStringLiteral(":/vesparo/bridge.js"));
  source += QStringLiteral("\n") + resource_text(QStringLiteral(":/vesparo/link_click.js"));
  QWebEngineScript script;
  script.setName(QStringLiteral("vesparo-bridge"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(source);
  return script;
}

bool is_page_url(const QUrl& url) {
  return url.scheme() == QLatin1String(PAGE_SCHEME) && url.host() == QLatin1String(PAGE_HOST);
}

// Takes what a page tries to open in a new window and hands it to the opener
// instead; deletes itself once it has seen the address.
class NewWindowCatcher final : public QWebEnginePage {
 public:
  NewWindowCatcher(QWebEngineProfile* profile, AppPage::ExternalOpener opener, QObject* parent)
      : QWebEnginePage(profile, parent), opener_(std::move(opener)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    opener_(url);
    deleteLater();
    return false;
  }

 private:
  AppPage::ExternalOpener opener_;
};

// How long a close waits for the page's answer before the window closes anyway
// (a page that hangs must not keep the window open).
constexpr int CLOSE_ANSWER_WAIT_MS = 3000;

// Re-checks of the frame after the window shows: the window system may set its
// frame extents after the last move or resize it sends.
constexpr int FRAME_CHECKS_MS[] = {0, 100, 400, 1200};

constexpr char CLOSE_QUESTION[] =
    "(function () { var b = window.__VESPARO_BRIDGE__; return !b || !b.closeRequested || "
    "b.closeRequested(); })()";

}  // namespace

QUrl start_url(const WindowConfig& window) {
  QUrl url;
  url.setScheme(QLatin1String(PAGE_SCHEME));
  url.setHost(QLatin1String(PAGE_HOST));
  url.setPath(QStringLiteral("/") + QString::fromStdString(window.url));
  return url;
}

AppPage::AppPage(QWebEngineProfile* profile, ExternalOpener opener, QObject* parent)
    : QWebEnginePage(profile, parent), opener_(std::move(opener)) {}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  if (is_page_url(url)) return true;
  // The page opens addresses through the opener; this only catches what slips by.
  if (is_main_frame) opener_(url);
  return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
  return new NewWindowCatcher(profile(), opener_, this);
}

MainWindow::MainWindow(const AppContext& context, QWebEngineProfile* profile, Bridge* bridge,
                       AppPage::ExternalOpener opener) {
  const WindowConfig& config = context.main_window;
  setWindowTitle(QString::fromStdString(config.title));
  setWindowIcon(QIcon(QStringLiteral(":/vesparo/icon-32.png")));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const WindowFit fit =
      fit_to_screen(QSize(config.width, config.height), QSize(config.min_width, config.min_height),
                    screen ? screen->availableGeometry() : QRect(), QMargins());
  resize(fit.size);
  if (config.min_width > 0 || config.min_height > 0) setMinimumSize(fit.minimum);
  if (!config.resizable) setFixedSize(fit.size);

  view_ = new QWebEngineView(this);
  page_ = new AppPage(profile, std::move(opener), view_);
  page_->scripts().insert(bridge_script());
  auto* channel = new QWebChannel(page_);
  channel->registerObject(QStringLiteral("vesparo"), bridge);
  page_->setWebChannel(channel, QWebEngineScript::MainWorld);
  view_->setPage(page_);
  view_->setAcceptDrops(config.drag_drop_enabled);
  setCentralWidget(view_);

  view_->setUrl(start_url(config));
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  for (const int after : FRAME_CHECKS_MS) {
    QTimer::singleShot(after, this, [this] { refit_when_frame_changed(); });
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (shown_) QTimer::singleShot(0, this, [this] { refit_when_frame_changed(); });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (shown_) QTimer::singleShot(0, this, [this] { refit_when_frame_changed(); });
}

void MainWindow::refit_when_frame_changed() {
  const QMargins frame = frame_margins(frameGeometry(), geometry());
  if (frame == fitted_frame_) return;
  fit_frame_into_screen();
}

void MainWindow::fit_frame_into_screen() {
  if (isMaximized() || isFullScreen() || screen() == nullptr) return;
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  fitted_frame_ = frame_margins(outer, inner);
  const WindowPlace place =
      place_on_screen(outer, inner, minimumSize(), screen()->availableGeometry());
  if (place.fit.size != size()) {
    setMinimumSize(place.fit.minimum);
    resize(place.fit.size);
  }
  if (place.frame_position != outer.topLeft()) move(place.frame_position);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (close_agreed_) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  if (close_asked_) return;
  close_asked_ = true;
  const int question = ++close_question_;
  QTimer::singleShot(CLOSE_ANSWER_WAIT_MS, this, [this, question] {
    if (close_asked_ && question == close_question_) close_now();
  });
  page_->runJavaScript(QString::fromLatin1(CLOSE_QUESTION), QWebEngineScript::MainWorld,
                       [this, question](const QVariant& answer) {
                         if (question != close_question_) return;
                         close_asked_ = false;
                         // No answer (no page, no bridge) closes as a window always did.
                         if (!answer.isValid() || answer.toBool()) close_now();
                       });
}

void MainWindow::close_now() {
  close_asked_ = false;
  close_agreed_ = true;
  close();
  close_agreed_ = false;  // shown again, it asks again
}

// The page must go before the profile it uses; the view owns the page.
MainWindow::~MainWindow() {
  delete view_;
}

}  // namespace vesparo::shell
