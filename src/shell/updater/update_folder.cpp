#include "shell/updater/update_folder.hpp"

#include <QDir>
#include <QString>

namespace vesparo::shell {

namespace {

constexpr auto FOLDER_PREFIX = "vesparo-update-";
constexpr auto LOCK_NAME = "lock";

// Held only while its process runs: a lock of a process that is gone counts as free,
// however young or old it is.
std::unique_ptr<QLockFile> folder_lock(const QDir& folder) {
  auto lock = std::make_unique<QLockFile>(folder.filePath(LOCK_NAME));
  lock->setStaleLockTime(0);
  return lock;
}

}  // namespace

Result<std::unique_ptr<UpdateFolder>> UpdateFolder::create() {
  auto made = std::make_unique<UpdateFolder>();
  made->folder_ =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + FOLDER_PREFIX + "XXXXXX");
  if (!made->folder_->isValid()) {
    return fail("update download failed: no temporary folder: {}",
                made->folder_->errorString().toStdString());
  }
  made->lock_ = folder_lock(QDir(made->folder_->path()));
  if (!made->lock_->tryLock(0)) {
    return fail("update download failed: locking {} failed", made->folder_->path().toStdString());
  }
  return made;
}

std::filesystem::path UpdateFolder::path() const {
  return folder_->path().toStdString();
}

void remove_leftover_update_folders() {
  QDir temporary(QDir::tempPath());
  const auto names =
      temporary.entryList({QString(FOLDER_PREFIX) + "*"},
                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
  for (const auto& name : names) {
    QDir folder(temporary.filePath(name));
    auto lock = folder_lock(folder);
    if (!lock->tryLock(0)) continue;  // in use by a running instance
    lock->unlock();
    folder.removeRecursively();
  }
}

}  // namespace vesparo::shell
