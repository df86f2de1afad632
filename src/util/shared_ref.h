// Thread-safe intrusive reference counting for resources shared between
// fonts and held in process-wide caches (CMaps, Unicode maps).
//
// A SharedObject starts with a count of 1 that belongs to whoever made it.
// SharedRef<T> holds one count: copying adds one, destroying drops one, and
// the object is deleted when the last count goes. Counts change atomically,
// so references may be passed between threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

class SharedObject {
public:
  SharedObject() = default;
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;

  void addRef() const { refCount_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one count; true when it was the last one (the caller deletes).
  bool dropRef() const { return refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  int32_t refCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
  ~SharedObject() = default;

private:
  mutable std::atomic<int32_t> refCount_{1};
};

template <typename T>
class SharedRef {
public:
  SharedRef() = default;
  SharedRef(std::nullptr_t) {}  // NOLINT: implicit null is intended

  // Takes over the count the caller holds (the 1 of a new object).
  static SharedRef adopt(T* p) {
    SharedRef r;
    r.p_ = p;
    return r;
  }

  SharedRef(const SharedRef& o) : p_(o.p_) {
    if (p_) p_->addRef();
  }
  SharedRef(SharedRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  SharedRef& operator=(SharedRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~SharedRef() { reset(); }

  void reset() {
    T* p = std::exchange(p_, nullptr);
    if (p && p->dropRef()) delete p;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const SharedRef& o) const { return p_ == o.p_; }

private:
  T* p_ = nullptr;
};
