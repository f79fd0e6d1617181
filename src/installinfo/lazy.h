// Install values loaded once, on first use. A lazy slot is settled (value and error known),
// deferred to a shared one-shot loader, or untried; copies of a deferred slot share their
// loader, so the install is read once however many front ends hold the slot.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "errs/errs.h"

namespace vellmark::installinfo {

// A one-shot loader: runs its read once, whichever thread asks first, and keeps what it gave.
template <class T>
class LazyLoad {
 public:
  using Read = std::function<std::pair<T, std::optional<Error>>()>;

  explicit LazyLoad(Read read) : read_(std::move(read)) {}
  LazyLoad(const LazyLoad&) = delete;
  LazyLoad& operator=(const LazyLoad&) = delete;

  // Runs the read when no one has yet; returns this loader.
  const LazyLoad& resolve() const {
    std::call_once(once_, [this] {
      auto [v, e] = read_();
      value_ = std::move(v);
      err_ = std::move(e);
      read_ = nullptr;  // never called again
      done_.store(true, std::memory_order_release);
    });
    return *this;
  }
  bool done() const { return done_.load(std::memory_order_acquire); }
  const T& value() const { return resolve().value_; }
  const std::optional<Error>& err() const { return resolve().err_; }

 private:
  mutable std::once_flag once_;
  mutable Read read_;
  mutable std::atomic<bool> done_{false};
  mutable T value_{};
  mutable std::optional<Error> err_;
};

template <class T>
class Lazy {
 public:
  // The untried slot.
  Lazy() = default;

  // A slot settled with a load already made.
  static Lazy settled(T value, std::optional<Error> err = std::nullopt) {
    Lazy s;
    s.value_ = std::move(value);
    s.err_ = std::move(err);
    s.tried_ = true;
    return s;
  }
  // A slot deferred to a loader that may be shared with other slots.
  static Lazy deferred(std::shared_ptr<const LazyLoad<T>> load) {
    Lazy s;
    s.load_ = std::move(load);
    s.tried_ = true;
    return s;
  }

  const T& Value() const { return load_ ? load_->value() : value_; }
  const std::optional<Error>& Err() const { return load_ ? load_->err() : err_; }
  // Never starts a load.
  bool Tried() const { return tried_; }

  // The memo protocol of an owner that fills an untried slot itself: a tried slot answers
  // its value; otherwise the slot is marked tried before the load, a success is kept and a
  // failure is neither kept nor retried (the empty value answers from then on).
  template <class Load>
  const T& memo(Load&& load) {
    if (tried_) return Value();
    tried_ = true;
    Result<T> r = std::forward<Load>(load)();
    if (r) value_ = std::move(*r);
    return value_;
  }

 private:
  T value_{};
  std::optional<Error> err_;
  bool tried_ = false;
  std::shared_ptr<const LazyLoad<T>> load_;
};

}  // namespace vellmark::installinfo
