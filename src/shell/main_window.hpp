#pragma once
// The window "main": the web view showing the embedded page, with the bridge.

#include "shell/app_context.hpp"

#include <QMainWindow>
#include <QWebEnginePage>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace vesparo::shell {

class Bridge;

// Keeps the view on the embedded page: any other address goes to the opener
// (when it allows it) or nowhere.
class AppPage final : public QWebEnginePage {
 public:
  using ExternalOpener = std::function<void(const QUrl&)>;

  AppPage(QWebEngineProfile* profile, ExternalOpener opener, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  ExternalOpener opener_;
};

class MainWindow final : public QMainWindow {
 public:
  MainWindow(const AppContext& context, QWebEngineProfile* profile, Bridge* bridge,
             AppPage::ExternalOpener opener);
  ~MainWindow() override;

  QWebEngineView* view() const { return view_; }
  AppPage* page() const { return page_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fit_frame_into_screen();

  bool fitted_with_frame_ = false;
  QWebEngineView* view_ = nullptr;
  AppPage* page_ = nullptr;
};

// The start address of the window's page.
QUrl start_url(const WindowConfig& window);

}  // namespace vesparo::shell
