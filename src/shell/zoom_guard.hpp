#pragma once
// Zoom hot keys off: the engine zooms the page on Ctrl+wheel (and a touchpad
// pinch) whenever the page has not used the event; the page uses neither.

#include <QObject>
#include <QPointer>

class QWidget;

namespace vesparo::shell {

// Installed on the application, like the drop filter: the engine's own widget
// inside the view receives the input.
class ZoomGuard final : public QObject {
 public:
  ZoomGuard(QWidget* view, QObject* parent = nullptr) : QObject(parent), view_(view) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> view_;
};

}  // namespace vesparo::shell
