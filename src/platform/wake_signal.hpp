#pragma once
// A signal one thread raises to end another thread's wait on a device early.

namespace vesparo::platform {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void raise();
  void lower();

  // A descriptor that polls readable while the signal is raised; -1 where there is none:
  // when the system could not make one, and on Windows, whose device reads wait on no
  // descriptor. Waits without it simply run out their short time-out.
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

}  // namespace vesparo::platform
