/*
 * Fits a window's content size and minimum into the room that a screen's available area leaves
 * once the window system's frame is taken off, and places the frame inside that area.
 * place_on_screen measures the frame from the outer and inner rectangles, fits the content through
 * fit_to_screen, then clamps the frame's top-left corner. An empty available area leaves sizes and
 * position unchanged.
 */
#include "shell/window_fit.hpp"

#include <algorithm>

namespace vesparo::shell {

WindowFit fit_to_screen(QSize wanted, QSize minimum, QRect available, QMargins frame) {
  if (available.isEmpty()) return {wanted, minimum};
  // Room is never below 1. For example, an area 800 wide with a 4-pixel border on each side gives
  // 792, and a frame wider than the area gives 1.
  const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                   std::max(1, available.height() - frame.top() - frame.bottom()));
  return {wanted.boundedTo(room), minimum.boundedTo(room)};
}

QMargins frame_margins(QRect outer, QRect inner) {
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

WindowPlace place_on_screen(QRect outer, QRect inner, QSize minimum, QRect available) {
  const QMargins frame = frame_margins(outer, inner);
  const WindowFit fit = fit_to_screen(inner.size(), minimum, available, frame);
  if (available.isEmpty()) return {fit, outer.topLeft()};
  const QSize outer_size = fit.size.grownBy(frame);
  // QRect::right() is left + width - 1, hence the +1. With area left 0 and width 1920, and an
  // outer width of 800, x may be at most 1120, so a frame at 1500 moves to 1120. A frame wider
  // than the area pins x to available.left(), which keeps its title bar on screen.
  const int x = std::clamp(outer.left(), available.left(),
                           std::max(available.left(), available.right() + 1 - outer_size.width()));
  const int y = std::clamp(outer.top(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - outer_size.height()));
  return {fit, QPoint(x, y)};
}

}  // namespace vesparo::shell
