#pragma once
// The window's size and place on its screen: the configured size, made to fit
// the screen it opens on, so that its title bar and close button are never off
// the screen; fitted again once the window system's frame is known.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vesparo::shell {

struct WindowFit {
  QSize size;     // the content's size
  QSize minimum;  // the content's minimum size
};

// `frame` is what the window system adds around the content (title bar,
// borders); the content and its frame together stay inside `available`. A
// configured minimum larger than the screen gives way to the screen.
WindowFit fit_to_screen(QSize wanted, QSize minimum, QRect available, QMargins frame);

// What the window system added around `inner` to make `outer`.
QMargins frame_margins(QRect outer, QRect inner);

struct WindowPlace {
  WindowFit fit;
  QPoint frame_position;  // where the frame's top-left corner goes
};

// The window whose frame is `outer` around the content `inner` (minimum
// `minimum`), shrunk where content and frame overflow `available`, and moved
// back inside it where it sticks out.
WindowPlace place_on_screen(QRect outer, QRect inner, QSize minimum, QRect available);

}  // namespace vesparo::shell
