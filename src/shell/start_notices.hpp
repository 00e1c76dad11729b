#pragma once
// What a start that cannot have the data folder at once tells its user: a desktop user
// who started it from an icon sees no standard error, so each notice is said there and,
// where windows can be shown, in a small window of its own, before any main window
// exists. A start without a display (over a remote shell, from a script) says it on
// standard error alone.

#include <QString>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QMessageBox;

namespace vesparo::shell {

// Whether a window of this start's would be seen: the window system the toolkit would
// start on is a desktop's, and its display answers. Offscreen and minimal platforms
// (scripts, tests) and a display that is named but cannot be reached show none.
bool notices_can_be_shown();

class StartNotices {
 public:
  // With `in_windows`, makes the application object the windows need when there is none
  // yet, from a copy of the program's arguments: the main window's own takes its options
  // from the originals.
  StartNotices(int argc, char** argv, QString title, std::FILE* log = stderr,
               bool in_windows = notices_can_be_shown());
  ~StartNotices();

  StartNotices(const StartNotices&) = delete;
  StartNotices& operator=(const StartNotices&) = delete;

  // Says what the start waits for; its window stays up until the wait is over.
  void waiting(const std::string& text);
  void wait_over();

  // Says why the start ends and returns once the user has closed the message, or the
  // system asked the program to stop; at once where no window is shown.
  void refused(const std::string& text);

 private:
  void say(const std::string& text);

  QString title_;
  std::FILE* log_;
  bool in_windows_;
  int argc_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QMessageBox> waiting_box_;
};

}  // namespace vesparo::shell
