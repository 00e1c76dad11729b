#pragma once
// Ends the event loop when the system asks the program to stop (SIGTERM at logout or
// shutdown, SIGINT, SIGHUP), without the question a person's close gets: nobody may be
// there to answer it. The engine then writes the page's storage, and the end stops or
// finishes what runs as closing the window does.

#include <QObject>

class QSocketNotifier;

namespace vesparo::shell {

class QuitOnSignals final : public QObject {
 public:
  // Without the pipe the handler writes to, the signals keep their default action.
  // The handlers outlive this object: after the event loop the process still joins the
  // task pool, and a second signal must not cut a drive write short.
  explicit QuitOnSignals(QObject* parent = nullptr);

  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  bool active() const { return notifier_ != nullptr; }

 private:
  void on_readable();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vesparo::shell
