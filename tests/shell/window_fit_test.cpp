/*
 * Checks how a window's size, minimum and position are chosen for a screen. fit_to_screen keeps
 * the configured size and minimum while the size plus the frame fits the screen's free area.
 * Otherwise it shrinks to the free area less the frame, and cuts the minimum only when it too is
 * larger than that area. place_on_screen finds the frame as the difference between the outer and
 * inner rectangles, fits again with it, and moves the frame so all of it lies on the screen.
 */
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
  // With a frame: 1366 − 1 − 1 = 1364 wide and 741 − 24 − 1 = 716 high, which still clears the
  // 1140×700 minimum. On a 1024×600 area both the size and the minimum become 1024×600. An empty
  // rectangle, meaning no screen, leaves the wanted size as it is.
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

TEST(PlaceOnScreen, FitsAgainWithTheFrameTheWindowSystemAddedAndKeepsTheFrameOnTheScreen) {
  struct Case {
    const char* moment;
    QRect outer;  // the frame as the window system reports it
    QRect inner;  // the content
    QSize size;
    QSize minimum;
    QPoint frame_position;
  };
  const QRect screen(0, 0, 1366, 768);
  const QSize minimum(1140, 700);
  // The margins come from the outer and inner rectangles. In the third case they are 1, 24, 1 and
  // 1, so the content becomes 1364×743. In the last case the 1004×625 frame at 500,300 passes the
  // screen's edges and moves to 1366 − 1004 = 362 and 768 − 625 = 143.
  const Case cases[] = {
      {"before the frame: the content fills the screen", QRect(0, 0, 1366, 768),
       QRect(0, 0, 1366, 768), QSize(1366, 768), minimum, QPoint(0, 0)},
      {"the frame arrives: 20 px of title bar", QRect(0, 0, 1366, 788), QRect(0, 20, 1366, 768),
       QSize(1366, 748), minimum, QPoint(0, 0)},
      {"a frame on every side, placed off the screen's corner", QRect(10, 30, 1368, 793),
       QRect(11, 54, 1366, 768), QSize(1364, 743), minimum, QPoint(0, 0)},
      {"fits: left where it is", QRect(100, 50, 1004, 625), QRect(102, 73, 1000, 600),
       QSize(1000, 600), minimum, QPoint(100, 50)},
      {"fits but sticks out at the bottom right", QRect(500, 300, 1004, 625),
       QRect(502, 323, 1000, 600), QSize(1000, 600), minimum, QPoint(362, 143)},
  };
  for (const auto& c : cases) {
    const WindowPlace place = place_on_screen(c.outer, c.inner, minimum, screen);
    EXPECT_EQ(place.fit.size, c.size) << c.moment;
    EXPECT_EQ(place.fit.minimum, c.minimum) << c.moment;
    EXPECT_EQ(place.frame_position, c.frame_position) << c.moment;
    // The frame is rebuilt from the new position and the fitted content plus the margins, to prove
    // that all of it is on the screen.
    const QRect frame_after(place.frame_position,
                            place.fit.size.grownBy(frame_margins(c.outer, c.inner)));
    EXPECT_TRUE(screen.contains(frame_after)) << c.moment;
  }
}

}  // namespace
}  // namespace vesparo::shell
