// Intrusive reference counting for the shared parts of the object model
// (arrays, dictionaries, streams).
//
// A RefCounted object starts with a count of 1 that belongs to whoever made
// it. RefPtr<T> holds one count: copying it adds a count, destroying it drops
// one, and the object is deleted (through T's destructor, virtual for
// streams) when the last count goes. Counts are not atomic: everything runs
// on one thread.
#pragma once

#include <cstdint>
#include <utility>

class RefCounted {
public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void addRef() const { ++refCount_; }
  // Drops one count; true when it was the last one (the caller deletes).
  bool dropRef() const { return --refCount_ == 0; }
  int32_t refCount() const { return refCount_; }

protected:
  ~RefCounted() = default;

private:
  mutable int32_t refCount_ = 1;
};

template <typename T>
class RefPtr {
public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}  // NOLINT: implicit null is intended

  // Takes over the count the caller holds (typically the 1 of a new object).
  static RefPtr adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a count of its own; the caller keeps its reference.
  static RefPtr share(T* p) {
    if (p) p->addRef();
    return adopt(p);
  }

  RefPtr(const RefPtr& o) : p_(o.p_) {
    if (p_) p_->addRef();
  }
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <typename U>
  RefPtr(RefPtr<U>&& o) noexcept : p_(o.leak()) {}  // NOLINT: upcast
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~RefPtr() { reset(); }

  void reset() {
    T* p = std::exchange(p_, nullptr);
    if (p && p->dropRef()) delete p;
  }
  // Gives up the count without dropping it; the caller now holds it.
  T* leak() { return std::exchange(p_, nullptr); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T* p_ = nullptr;
};
