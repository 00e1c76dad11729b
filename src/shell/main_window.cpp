#include "shell/main_window.hpp"

#include "shell/bridge.hpp"
#include "shell/page_scheme.hpp"

#include <QFile>
#include <QIcon>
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
  return url.scheme() == QLatin1String(page_scheme) && url.host() == QLatin1String(page_host);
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

}  // namespace

QUrl start_url(const WindowConfig& window) {
  QUrl url;
  url.setScheme(QLatin1String(page_scheme));
  url.setHost(QLatin1String(page_host));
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
  resize(config.width, config.height);
  if (config.min_width > 0 || config.min_height > 0) {
    setMinimumSize(config.min_width, config.min_height);
  }
  if (!config.resizable) setFixedSize(config.width, config.height);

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

// The page must go before the profile it uses; the view owns the page.
MainWindow::~MainWindow() {
  delete view_;
}

}  // namespace vesparo::shell
