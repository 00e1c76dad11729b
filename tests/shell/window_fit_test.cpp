#include "shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace vesparo::shell {
namespace {

TEST(FitToScreen, TheConfiguredSizeWhereItFitsElseTheScreensFreeArea) {
  struct Case {
    const char* screen;
    QRect available;
    QMargins frame;
    QSize size;
    QSize minimum;
  };
  const QSize wanted(1760, 980);
  const QSize minimum(1140, 700);
  const Case cases[] = {
      {"large", QRect(0, 0, 2560, 1400), QMargins(4, 30, 4, 4), wanted, minimum},
      {"1366x768 less a panel", QRect(0, 0, 1366, 740), QMargins(), QSize(1366, 740), minimum},
      {"1366x768 with a frame", QRect(0, 27, 1366, 741), QMargins(1, 24, 1, 1), QSize(1364, 716),
       QSize(1140, 700)},
      {"smaller than the minimum", QRect(0, 0, 1024, 600), QMargins(), QSize(1024, 600),
       QSize(1024, 600)},
      {"unknown (no screen)", QRect(), QMargins(), wanted, minimum},
  };
  for (const auto& c : cases) {
    const WindowFit fit = fit_to_screen(wanted, minimum, c.available, c.frame);
    EXPECT_EQ(fit.size, c.size) << c.screen;
    EXPECT_EQ(fit.minimum, c.minimum) << c.screen;
  }
}

}  // namespace
}  // namespace vesparo::shell
