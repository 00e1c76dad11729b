#pragma once
// What lets a device read end its wait early: raised while reports wait to be written.

namespace vesparo {

class ReadWake {
 public:
  virtual ~ReadWake() = default;
  // A descriptor that polls readable while raised, or -1 when there is none.
  virtual int descriptor() const = 0;
  virtual bool raised() const = 0;
};

}  // namespace vesparo
