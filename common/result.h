// The one way an operation of the core gives a value or says why not.
//
// Result<T> holds either the value or the failure: an Outcome (a Failure and
// the errno where the system gave one) and, for causes whose text depends on
// what was read, a detail that words it ("damaged private key file: the id
// line is missing"). An operation without a value returns a plain Outcome,
// or Result<void> when its failure may carry a detail.
//
//   Result<keyset> key = load_public_key(path);
//   if (!key) {
//     say(path + ": " + describe(key));  // the detail, else describe(outcome)
//     return;
//   }
//   use(*key);
//
// A failure is always spelled out: Failed (like the value, taken as it is),
// or an Outcome only through the explicit constructor, so that an ok()
// Outcome never poses as a failure by accident (and counts as Failure::other
// if it is given anyway):
//
//   return Failed(Failure::malformed_key_file, "the modulus is even");
//   return Failed(input.failure());
//   return Result<keyset>(text);  // text, a failed Result<FileText>, passed on
//
// What the accessors require and give:
//   ok(), bool            always; true for a value
//   value(), *, ->        require ok(); on a failure the program ends (std::terminate),
//                         a fault of the caller as reading an empty optional is
//   failed()              requires !ok(), else the program ends
//   outcome()             always: Outcome::done() for a value, else the failure's
//   failure(), detail()   always: Failure::none and "" for a value
//   describe(result)      always: "" for a value, else the detail or describe(outcome)
//
// guard_engine (common/outcome.h) runs an engine returning a Result as well
// as one returning an Outcome, so that no exception leaves it.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/outcome.h"

namespace mites {

// The failure side of a Result: why, and the detail that words it where the
// cause needs one (empty otherwise). Its outcome is never ok(): a Failed made
// from an ok() Outcome holds Failure::other instead.
class Failed {
 public:
  explicit Failed(Outcome outcome, std::string detail = {})
      : outcome_(outcome.ok() ? Outcome::failed(Failure::other) : outcome), detail_(std::move(detail)) {}
  explicit Failed(Failure failure, std::string detail = {}) : Failed(Outcome::failed(failure), std::move(detail)) {}

  const Outcome& outcome() const { return outcome_; }
  const std::string& detail() const { return detail_; }
  bool operator==(const Failed&) const = default;

 private:
  Outcome outcome_;
  std::string detail_;
};

// The failure's text: its detail when it has one, else describe(outcome).
std::string describe(const Failed& failed);

template <typename T>
class [[nodiscard]] Result {
  static_assert(!std::is_reference_v<T> && !std::is_same_v<std::decay_t<T>, Failed>);

 public:
  // A success holding value.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // A failure.
  Result(Failed failed) : state_(std::in_place_index<1>, std::move(failed)) {}
  // A failure without a detail (an ok() outcome counts as Failure::other).
  explicit Result(const Outcome& failure) : Result(Failed(failure)) {}
  // The failure of another result, passed on; requires !other.ok().
  template <typename U>
  explicit Result(const Result<U>& other) : Result(other.failed()) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; requires ok().
  T& value() & { return std::get<0>(checked()); }
  const T& value() const& { return std::get<0>(checked()); }
  T&& value() && { return std::get<0>(std::move(checked())); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; requires !ok().
  const Failed& failed() const {
    if (ok()) std::terminate();
    return std::get<1>(state_);
  }
  // Outcome::done() on success, else the failure's outcome.
  Outcome outcome() const { return ok() ? Outcome::done() : failed().outcome(); }
  // Failure::none on success, else the cause.
  Failure failure() const { return outcome().failure; }
  // Empty on success and for a failure without a detail.
  std::string detail() const { return ok() ? std::string() : failed().detail(); }

  // Whether it holds a value equal to value (never for a failure).
  friend bool operator==(const Result& result, const T& value) { return result.ok() && *result == value; }

 private:
  using State = std::variant<T, Failed>;
  State& checked() {
    if (!ok()) std::terminate();
    return state_;
  }
  const State& checked() const {
    if (!ok()) std::terminate();
    return state_;
  }

  State state_;
};

// The result of an operation without a value whose failure may carry a detail.
template <>
class [[nodiscard]] Result<void> {
 public:
  // A success.
  Result() = default;
  // A failure.
  Result(Failed failed) : failed_(std::move(failed)), ok_(false) {}
  // The outcome as a result: a success when it is ok().
  explicit Result(const Outcome& outcome) : failed_(outcome), ok_(outcome.ok()) {}
  // The failure of another result, passed on; requires !other.ok().
  template <typename U>
  explicit Result(const Result<U>& other) : Result(other.failed()) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  // The failure; requires !ok().
  const Failed& failed() const {
    if (ok_) std::terminate();
    return failed_;
  }
  Outcome outcome() const { return ok_ ? Outcome::done() : failed_.outcome(); }
  Failure failure() const { return outcome().failure; }
  std::string detail() const { return ok_ ? std::string() : failed_.detail(); }

 private:
  Failed failed_{Failure::other};
  bool ok_ = true;
};

// The cause's text: empty for a success, else describe(result.failed()).
template <typename T>
std::string describe(const Result<T>& result) {
  return result.ok() ? std::string() : describe(result.failed());
}

}  // namespace mites
