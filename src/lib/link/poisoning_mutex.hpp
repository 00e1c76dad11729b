#pragma once
// A mutex over a value that is poisoned when a holder leaves by an exception: the value
// may be half-changed, so every later lock attempt fails instead of handing it out.

#include "base/result.hpp"

#include <exception>
#include <mutex>
#include <utility>

namespace vesparo {

inline constexpr const char* POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

template <typename T>
class PoisoningMutex {
 public:
  class Guard {
   public:
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) noexcept = default;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_)
        owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisoningMutex;
    explicit Guard(PoisoningMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    PoisoningMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  template <typename... Args>
  explicit PoisoningMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
  PoisoningMutex(const PoisoningMutex&) = delete;
  PoisoningMutex& operator=(const PoisoningMutex&) = delete;

  // Waits for the lock; fails with POISONED_LOCK_TEXT once poisoned.
  Result<Guard> lock() {
    Guard guard(*this);
    if (poisoned_) return Failure{POISONED_LOCK_TEXT};
    return guard;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  T value_;
};

}  // namespace vesparo
