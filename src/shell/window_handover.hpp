#pragma once
// A second start on a data folder that a running window holds hands over to that
// window: it comes to the front, and the second start ends, as a desktop user expects
// from clicking the program's icon again.

#include "base/result.hpp"
#include "platform/process_lock.hpp"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLocalSocket;
class QWidget;

namespace vesparo::shell {

// How long a second start waits for the running program's window at most.
inline constexpr std::chrono::seconds HANDOVER_BOUND{60};
// When a second start that is still waiting says so, whatever the running program does:
// a window that answers at once comes forward without a word.
inline constexpr std::chrono::seconds HANDOVER_NOTICE_DELAY{1};

// Where the running window listens, one place per data folder: a socket in the user's
// private runtime folder, else in the data folder itself when that is private, where
// nobody else can make it first or reach it. Fails with why there is no such place;
// then no window listens, and a second start waits as for a program without one.
Result<QString> handover_address(const std::filesystem::path& data_dir);

// Connections the running window holds on its hand-over socket at once.
inline constexpr qsizetype MOST_HANDOVER_CONNECTIONS = 8;

// In the running window: brings `window` to the front whenever a later start asks.
// Where it cannot listen, the log says why. Whatever else reaches its socket, it holds a
// few connections at most, each for a request's bytes and a few seconds' silence.
class HandoverListener final : public QObject {
 public:
  HandoverListener(const std::filesystem::path& data_dir, QWidget* window);

 private:
  void take_request_from(QLocalSocket* asking);

  // A child, so the connections it holds are found under the listener.
  QLocalServer server_;
  QWidget* window_;
};

// What a start on a data folder that another program held came to.
struct Handover {
  bool window_came_forward = false;
  // Otherwise: the data folder, taken once the other program let go of it, or why not:
  // the folder's own refusal while nothing listened, "another VESPARO Librarian is
  // running with the data folder {} but does not answer" while a window that was reached
  // kept the request unanswered.
  Result<platform::ProcessLock> folder = platform::ProcessLock();
};

// The first part of a later start's wait, which needs no window: the same wait as
// hand_over_to_running_window, but where its notice is due it ends with nothing decided
// and says what it waits for, so that the caller can make a window to say so only then,
// and go on waiting with hand_over_to_running_window for the time left.
struct HandoverBegun {
  std::optional<Handover> outcome;
  std::string waiting;  // without an outcome: the notice's text
};
HandoverBegun begin_hand_over(const std::filesystem::path& data_dir,
                              std::chrono::milliseconds bound);

// In a later start, while another program holds `data_dir`: asks that program's window to
// come to the front. The window listens only once it exists, which on a busy machine can
// take many seconds, and a program that is stopped or hangs takes the request without
// answering, so the asking goes on for as long as the other program holds the folder, up
// to `bound`; then the refusal stands. `waiting` is called once, HANDOVER_NOTICE_DELAY
// after the start if there is no outcome yet, with what the start waits for
// ("{refusal}; waiting for its window" or "{refusal}; waiting for it to answer"). Runs an
// event loop meanwhile, so a window of the caller's stays alive.
Handover hand_over_to_running_window(
    const std::filesystem::path& data_dir, std::chrono::milliseconds bound,
    const std::function<void(const std::string&)>& waiting = [](const std::string&) {});

}  // namespace vesparo::shell
