#pragma once
// The window "main": the web view showing the embedded page, with the bridge.

#include "shell/app_context.hpp"

#include <QMainWindow>
#include <QMargins>
#include <QWebEnginePage>

#include <functional>
#include <optional>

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
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Asks the page first: it may hold a long job that closing would cut short.
  void closeEvent(QCloseEvent* event) override;

 private:
  void fit_frame_into_screen();
  void refit_when_frame_changed();
  void close_now();

  // The frame the window was last fitted with, none before the first fit; the window
  // system adds its frame some time after the window shows, so the fit is made again
  // when it changes.
  std::optional<QMargins> fitted_frame_;
  bool shown_ = false;
  bool close_agreed_ = false;
  int close_question_ = 0;  // numbers the close questions, so a late guard acts on its own
  bool close_asked_ = false;
  QWebEngineView* view_ = nullptr;
  AppPage* page_ = nullptr;
};

// The start address of the window's page.
QUrl start_url(const WindowConfig& window);

}  // namespace vesparo::shell
