#pragma once
// A program run as a child process, without a shell: its standard streams wired to
// pipes, files or nothing, its output read back by lines or whole.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace vesparo::testing {

// Where one standard stream of the child goes.
struct Stream {
  enum class To { inherit, discard, pipe, file };
  To to = To::inherit;
  std::filesystem::path file;  // read for input, created or emptied for output

  static Stream inherited() { return {}; }
  static Stream discarded() { return {To::discard, {}}; }
  static Stream piped() { return {To::pipe, {}}; }
  static Stream in_file(std::filesystem::path path) { return {To::file, std::move(path)}; }
};

struct ChildOptions {
  Stream input = Stream::discarded();
  Stream output = Stream::piped();
  Stream errors = Stream::inherited();
  bool errors_to_output = false;  // standard error joins standard output, as 2>&1
  // Variables set for the child alone, on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> environment = {};
};

class ChildProcess {
 public:
  // Starts `argv[0]` (looked up on PATH unless it holds a slash) with `argv`.
  explicit ChildProcess(std::vector<std::string> argv, ChildOptions options = {}) {
    int input_pipe[2] = {-1, -1};
    int output_pipe[2] = {-1, -1};
    if (options.input.to == Stream::To::pipe && ::pipe2(input_pipe, O_CLOEXEC) != 0) return;
    if (options.output.to == Stream::To::pipe && ::pipe2(output_pipe, O_CLOEXEC) != 0) {
      close_pair(input_pipe);
      return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    wire(actions, 0, options.input, input_pipe[0], O_RDONLY);
    wire(actions, 1, options.output, output_pipe[1], O_WRONLY | O_CREAT | O_TRUNC);
    if (options.errors_to_output) {
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
      wire(actions, 2, options.errors, -1, O_WRONLY | O_CREAT | O_TRUNC);
    }

    std::vector<char*> args;
    for (auto& word : argv) args.push_back(word.data());
    args.push_back(nullptr);
    std::vector<std::string> settings = environment_with(options.environment);
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (input_pipe[0] >= 0) ::close(input_pipe[0]);
    if (output_pipe[1] >= 0) ::close(output_pipe[1]);
    input_ = input_pipe[1];
    output_ = output_pipe[0];
    if (pid_ <= 0) {
      close_input();
      close_output();
    }
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Closes the pipes and waits for the child to end.
  ~ChildProcess() { wait(); }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes all of `text` to the child's input; false when the child stopped reading. A
  // child may end before it reads its input: the broken pipe is this answer, never a
  // signal that ends the test (blocked on this thread alone, so children keep the usual).
  bool write_input(std::string_view text) {
    sigset_t broken_pipe;
    sigset_t before;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &broken_pipe, &before);
    bool whole = true;
    while (whole && !text.empty()) {
      const ssize_t step = ::write(input_, text.data(), text.size());
      whole = step > 0;
      if (whole) text.remove_prefix(static_cast<std::size_t>(step));
    }
    const timespec no_wait{};
    while (!whole && ::sigtimedwait(&broken_pipe, nullptr, &no_wait) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return whole;
  }

  // Ends the child's input, which ends a child that reads until it runs out.
  void close_input() { close_fd(input_); }

  // The next line of output without its newline, or what came before the output ended
  // or `guard` ran out; none when nothing came at all.
  std::optional<std::string> read_line(
      std::optional<std::chrono::milliseconds> guard = std::nullopt) {
    const auto deadline = std::chrono::steady_clock::now() + guard.value_or(std::chrono::hours(1));
    for (;;) {
      if (const auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      if (!fill(guard ? std::optional(deadline) : std::nullopt)) break;
    }
    if (buffered_.empty()) return std::nullopt;
    return std::exchange(buffered_, {});
  }

  // The rest of the output, up to its end.
  std::string read_all() {
    while (fill(std::nullopt)) {
    }
    return std::exchange(buffered_, {});
  }

  // Asks the child to end (SIGTERM).
  void terminate() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }

  // Closes the pipes and waits for the child: its exit status, or -1 when it was ended
  // by a signal or never started.
  int wait() {
    close_input();
    close_output();
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
      pid_ = -1;
    }
    return status_;
  }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  static void close_pair(int (&fds)[2]) {
    close_fd(fds[0]);
    close_fd(fds[1]);
  }
  void close_output() { close_fd(output_); }

  static void wire(posix_spawn_file_actions_t& actions, int target, const Stream& stream,
                   int pipe_end, int file_flags) {
    switch (stream.to) {
      case Stream::To::inherit:
        break;
      case Stream::To::discard:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                         target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case Stream::To::pipe:
        posix_spawn_file_actions_adddup2(&actions, pipe_end, target);
        break;
      case Stream::To::file:
        posix_spawn_file_actions_addopen(&actions, target, stream.file.c_str(), file_flags, 0644);
        break;
    }
  }

  static std::vector<std::string> environment_with(
      const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view setting = *entry;
      bool replaced = false;
      for (const auto& [name, value] : extra) replaced |= setting.starts_with(name + "=");
      if (!replaced) settings.emplace_back(setting);
    }
    for (const auto& [name, value] : extra) settings.push_back(name + "=" + value);
    return settings;
  }

  // Reads more output into the buffer; false at its end, on failure or past `deadline`.
  bool fill(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (output_ < 0) return false;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd readable{output_, POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
    }
    char chunk[4096];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = -1;
  std::string buffered_;
};

// Runs a program to its end: its exit status (-1 when it did not end normally or did
// not start) and what it wrote to standard output.
struct ChildRun {
  int status = -1;
  std::string output;
};

inline ChildRun run_child(std::vector<std::string> argv, ChildOptions options = {}) {
  ChildProcess child(std::move(argv), std::move(options));
  ChildRun run;
  run.output = child.read_all();
  run.status = child.wait();
  return run;
}

}  // namespace vesparo::testing
