#pragma once
// Turns files dragged over the window into the page's four drag events, with the
// files' full paths and positions in physical pixels of the content area.

#include "lib/app/event_sink.hpp"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vesparo::shell {

inline constexpr char DRAG_ENTER_EVENT[] = "shell://drag-enter";
inline constexpr char DRAG_OVER_EVENT[] = "shell://drag-over";
inline constexpr char DRAG_LEAVE_EVENT[] = "shell://drag-leave";
inline constexpr char DRAG_DROP_EVENT[] = "shell://drag-drop";

// Installed on the application: the engine's own widget inside the view, not the
// view, receives the drags.
class FileDropFilter final : public QObject {
 public:
  FileDropFilter(QWidget* view, EventSink& events, QObject* parent = nullptr)
      : QObject(parent), view_(view), events_(events) {}

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool aims_at_view(QObject* watched) const;

  QPointer<QWidget> view_;
  EventSink& events_;
  bool dragging_files_ = false;
};

}  // namespace vesparo::shell
