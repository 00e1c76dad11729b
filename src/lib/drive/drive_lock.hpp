#pragma once
// The one lock that every command writing to the pedal's drive holds for its whole run
// (slot import, export and delete, firmware install and clear, ejection), so two of
// them never interleave their deletes, writes and renames on the same folders.

#include <mutex>

namespace vesparo {

inline std::mutex& drive_write_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace vesparo
