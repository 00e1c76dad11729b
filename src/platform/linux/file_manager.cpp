#include "platform/file_manager.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace vesparo::platform {

const char* file_manager_program() {
  return "xdg-open";
}

Result<void> reveal_in_file_manager(const std::filesystem::path& folder) {
  std::string program = file_manager_program();
  std::string argument = folder.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // glibc reports a program that cannot be executed as the result of posix_spawnp.
  int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    std::error_code code(error, std::generic_category());
    return fail("{} failed: {} (os error {})", program, code.message(), error);
  }
  // Nobody waits for the file manager; a detached reaper keeps it from lingering as a
  // zombie once it ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace vesparo::platform
