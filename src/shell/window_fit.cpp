#include "shell/window_fit.hpp"

#include <algorithm>

namespace vesparo::shell {

WindowFit fit_to_screen(QSize wanted, QSize minimum, QRect available, QMargins frame) {
  if (available.isEmpty()) return {wanted, minimum};
  const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                   std::max(1, available.height() - frame.top() - frame.bottom()));
  return {wanted.boundedTo(room), minimum.boundedTo(room)};
}

}  // namespace vesparo::shell
