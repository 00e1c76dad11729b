// The window tests run the real web engine offscreen.
#include "shell/page_scheme.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The engine refuses to start as root with its sandbox on.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  vesparo::shell::register_page_scheme();
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
