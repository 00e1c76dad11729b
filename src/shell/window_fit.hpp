#pragma once
// The window's opening size: the configured one, made to fit the screen it
// opens on, so that its title bar and close button are never off the screen.

#include <QMargins>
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

}  // namespace vesparo::shell
