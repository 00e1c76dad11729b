/*
 * Checks that run_on_own_thread runs a body on a separate thread with the given name and at least
 * the given stack, and waits for it to finish. It returns an error without running the body when
 * the system refuses the stack. An exception thrown in the body does not reach the caller and is
 * only reported on stderr.
 */
#include "shell/context_thread.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>

namespace vesparo::shell {
namespace {

TEST(ContextThread, RunsTheBodyOnANamedThreadWithTheAskedStackAndWaitsForIt) {
  std::size_t stack = 0;
  std::string name;
  std::thread::id body_thread;
  auto ran = run_on_own_thread("app-context", CONTEXT_STACK_SIZE, [&] {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // Linux thread names fit in 16 bytes with the terminator; app-context has 11 characters.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    body_thread = std::this_thread::get_id();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_GE(stack, CONTEXT_STACK_SIZE);
  EXPECT_EQ(name, "app-context");
  EXPECT_NE(body_thread, std::this_thread::get_id());
}

TEST(ContextThread, AStackTheSystemCannotGiveIsAnErrorWithTheSystemsReason) {
  bool ran_body = false;
  // 2^60 bytes is 2^40 MiB, the 1099511627776 in the expected message.
  const std::size_t impossible = std::size_t{1} << 60;
  auto ran = run_on_own_thread("app-context", impossible, [&] { ran_body = true; });
  ASSERT_FALSE(ran);
  EXPECT_FALSE(ran_body);
  EXPECT_TRUE(ran.error().starts_with("unable to create thread with 1099511627776MiB stack: "))
      << ran.error();
}

TEST(ContextThread, AFailureInsideTheBodyEndsOnlyThatThreadAndIsSaid) {
  bool started_body = false;
  ::testing::internal::CaptureStderr();
  auto ran = run_on_own_thread("app-context", CONTEXT_STACK_SIZE, [&] {
    started_body = true;
    throw std::bad_alloc();
  });
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(started_body);
  EXPECT_TRUE(said.starts_with("vesparo-librarian: thread 'app-context' failed: ")) << said;
}

}  // namespace
}  // namespace vesparo::shell
