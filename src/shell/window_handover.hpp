#pragma once
// A second start on a data folder that a running window holds hands over to that
// window: it comes to the front, and the second start ends, as a desktop user expects
// from clicking the program's icon again.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <filesystem>

class QWidget;

namespace vesparo::shell {

// The name the running window listens under, one per data folder.
QString handover_name(const std::filesystem::path& data_dir);

// In the running window: brings `window` to the front whenever a later start asks.
class HandoverListener final : public QObject {
 public:
  HandoverListener(const QString& name, QWidget* window);

 private:
  QLocalServer server_;
  QWidget* window_;
};

// In a later start: asks the running window to come to the front; false when no window
// answered.
bool hand_over_to_running_window(const QString& name);

}  // namespace vesparo::shell
