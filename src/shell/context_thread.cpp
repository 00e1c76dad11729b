#include "shell/context_thread.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace vesparo::shell {

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// A failure inside the body (an allocation that fails) ends this thread only and
// is reported for it; the caller finds the body's work undone.
void* thread_main(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  // Named here rather than by the starter, which may get to it only after the body ran.
  pthread_setname_np(pthread_self(), start->name.c_str());
  try {
    start->body();
  } catch (const std::exception& error) {
    fmt::print(stderr, "vesparo-librarian: thread '{}' failed: {}\n", start->name, error.what());
  } catch (...) {
    fmt::print(stderr, "vesparo-librarian: thread '{}' failed\n", start->name);
  }
  return nullptr;
}

}  // namespace

Result<void> run_on_own_thread(const char* name, std::size_t stack_size,
                               std::function<void()> body) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return fail("unable to create thread with {}MiB stack: {}", stack_size / (1024 * 1024),
                std::strerror(error));
  }
  auto owned = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
  pthread_t thread;
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  if (error == 0) error = pthread_create(&thread, &attributes, thread_main, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return fail("unable to create thread with {}MiB stack: {}", stack_size / (1024 * 1024),
                std::strerror(error));
  }
  owned.release();
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace vesparo::shell
