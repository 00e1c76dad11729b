/*
 * Swallows zoom input, either Ctrl+wheel or a touchpad pinch, aimed at the guarded view or at any
 * widget inside it. Everything else passes on.
 */
#include "shell/zoom_guard.hpp"

#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

namespace vesparo::shell {

bool ZoomGuard::eventFilter(QObject* watched, QEvent* event) {
  const bool zooming =
      (event->type() == QEvent::Wheel &&
       static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) ||
      (event->type() == QEvent::NativeGesture &&
       static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture);
  if (!zooming) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Once the view is destroyed, the QPointer reads null and nothing more is swallowed.
  return widget != nullptr && view_ != nullptr && (widget == view_ || view_->isAncestorOf(widget));
}

}  // namespace vesparo::shell
