#pragma once
// The private folder a package is downloaded into. It is locked while its process
// lives, so a later start can tell the folders of a killed run from those in use.

#include "base/result.hpp"

#include <QLockFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace vesparo::shell {

class UpdateFolder {
 public:
  // A new folder (mode 0700) in the temporary folder, locked.
  static Result<std::unique_ptr<UpdateFolder>> create();

  std::filesystem::path path() const;

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  // Declared after the folder, so it is released before the folder goes.
  std::unique_ptr<QLockFile> lock_;
};

// Removes the update folders in the temporary folder that no running process holds.
void remove_leftover_update_folders();

}  // namespace vesparo::shell
