#pragma once
// A call made as an ordinary user, so that permissions hold: root may write and remove
// any file, so there the call runs in a child process as the user "nobody", which is
// given `folder` and all in it; the child's answer comes back through a pipe. Only the
// calling thread exists in the child: `call` must not wait on other threads.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vesparo::testing {

inline std::string as_ordinary_user(const std::filesystem::path& folder,
                                    const std::function<std::string()>& call) {
  if (::geteuid() != 0) return call();
  constexpr uid_t NOBODY_ID = 65534;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    (void)::lchown(entry.path().c_str(), NOBODY_ID, NOBODY_ID);
  }
  (void)::chown(folder.c_str(), NOBODY_ID, NOBODY_ID);
  int ends[2];
  if (::pipe(ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    std::string answer = "could not drop to an ordinary user";
    if (::setgroups(0, nullptr) == 0 && ::setgid(NOBODY_ID) == 0 && ::setuid(NOBODY_ID) == 0) {
      answer = call();
    }
    (void)!::write(ends[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string answer;
  char chunk[256];
  for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, got);
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

}  // namespace vesparo::testing
