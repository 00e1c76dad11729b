#pragma once
// The one thread that carries out the short commands, in the order they arrive and
// one at a time, so that whoever routes the page's calls (the window) is never held
// while the pedal answers.

#include "lib/commands/command_table.hpp"
#include "lib/commands/dispatch.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vesparo {

// The answer of a call still queued when the program closes.
inline constexpr const char* PROGRAM_CLOSING_TEXT = "the program is closing";
// The answer of a call to the pedal still queued when a disconnect arrives.
inline constexpr const char* DISCONNECTED_TEXT = "disconnected";

class CommandThread {
 public:
  explicit CommandThread(const CommandContext& context,
                         const CommandTable& table = command_table());
  // Answers every call still queued with PROGRAM_CLOSING_TEXT, lets the one running
  // finish (a device request waits at most its time-out) and joins the thread.
  ~CommandThread();

  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // False for an unknown name, with nothing answered. A short command joins the queue
  // and is answered from this thread; a long one goes to the task pool at once, so it
  // never waits behind a short one. A command that ends the link goes ahead of the
  // queue: the queued calls to the pedal fail at once with DISCONNECTED_TEXT, others
  // keep their place, and the call running keeps its own time-out.
  bool dispatch(Invocation invocation);

 private:
  void serve();

  const CommandTable& table_;
  CommandContext context_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Invocation> queue_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vesparo
