/*
 * Watches drag events across the application and handles only those aimed at the view or a widget
 * inside it that carry local file URLs. Enter and drop send the paths and the position, while move
 * sends only the position. Leave is sent only after a file drag has entered, which dragging_files_
 * tracks. Handled events are accepted as a copy and consumed, so the engine does not see them.
 */
#include "shell/file_drop_filter.hpp"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <vector>

namespace vesparo::shell {

namespace {

std::vector<std::string> local_paths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

nlohmann::ordered_json physical_position(QWidget* target, QWidget* view, QPointF local) {
  // The point is mapped into view coordinates and then scaled by the device pixel ratio; for
  // example, (10, 20) at ratio 2 gives x 20 and y 40.
  const QPointF in_view = target == view ? local : QPointF(target->mapTo(view, local.toPoint()));
  const qreal ratio = view->devicePixelRatioF();
  return {{"x", in_view.x() * ratio}, {"y", in_view.y() * ratio}};
}

}  // namespace

bool FileDropFilter::aims_at_view(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  // view_ is a QPointer, so once the view is destroyed it reads null and no event is handled.
  return widget != nullptr && view_ != nullptr && (widget == view_ || view_->isAncestorOf(widget));
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
      type != QEvent::Drop) {
    return false;
  }
  if (!aims_at_view(watched)) return false;
  auto* target = static_cast<QWidget*>(watched);

  if (type == QEvent::DragLeave) {
    // A leave that follows a drag left to the engine stays with the engine too.
    if (!dragging_files_) return false;
    dragging_files_ = false;
    events_.emit(DRAG_LEAVE_EVENT, nullptr);
    return true;
  }

  auto* drag = static_cast<QDropEvent*>(event);
  const auto paths = local_paths(drag->mimeData());
  // Text and other drags stay with the engine.
  if (paths.empty()) return false;
  const auto position = physical_position(target, view_, drag->position());

  if (type == QEvent::DragEnter) {
    dragging_files_ = true;
    events_.emit(DRAG_ENTER_EVENT, {{"paths", paths}, {"position", position}});
  } else if (type == QEvent::DragMove) {
    events_.emit(DRAG_OVER_EVENT, {{"position", position}});
  } else {
    dragging_files_ = false;
    events_.emit(DRAG_DROP_EVENT, {{"paths", paths}, {"position", position}});
  }
  drag->setDropAction(Qt::CopyAction);
  drag->accept();
  return true;
}

}  // namespace vesparo::shell
