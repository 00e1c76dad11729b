#include "shell/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace vesparo::shell {

namespace {

void* thread_main(void* argument) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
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
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread;
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  if (error == 0) error = pthread_create(&thread, &attributes, thread_main, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return fail("unable to create thread with {}MiB stack: {}", stack_size / (1024 * 1024),
                std::strerror(error));
  }
  owned.release();
  pthread_setname_np(thread, name);
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace vesparo::shell
