/*
 * A Result keeps a T or a Failure in one variant, and which one it holds is what ok() reports.
 * Callers test it, then take value() or pass failure() upward. fail formats a failure's text with
 * fmt where the failure happens. Result<void> keeps a flag beside an unused Failure instead of a
 * variant.
 */
#pragma once
// Errors as values: every step that can fail returns its value or the text that
// reaches the page unchanged.

#include <fmt/format.h>

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vesparo {

struct Failure {
  std::string text;
};

template <typename... Args>
Failure fail(fmt::format_string<Args...> format, Args&&... args) {
  return Failure{fmt::format(format, std::forward<Args>(args)...)};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function returning Result<T> can return a plain T or
  // fail(...) directly.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // value(), * and -> on a failure, like error() on a success, throw std::bad_variant_access from
  // std::get.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(state_).text; }
  // For handing a failure on unchanged: `if (!r) return r.failure();`
  Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Default construction means success; only the Failure constructor clears ok_.
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return failure_.text; }
  Failure failure() const { return failure_; }

 private:
  Failure failure_;
  bool ok_ = true;
};

}  // namespace vesparo
