// Allocation through the checked allocator (util/gmem.h) for the engine's own
// containers and heap objects, so that running out of memory, or a size too
// large to allocate, surfaces as GMemException and never as std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "util/gmem.h"

template <typename T>
struct CheckedAllocator {
  using value_type = T;
  CheckedAllocator() = default;
  template <typename U>
  CheckedAllocator(const CheckedAllocator<U>&) {}  // NOLINT: rebinding

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(INT32_MAX) || sizeof(T) > static_cast<size_t>(INT32_MAX))
      throw GMemException();
    return static_cast<T*>(checkedAllocArray(static_cast<int32_t>(n), static_cast<int32_t>(sizeof(T))));
  }
  void deallocate(T* p, size_t) { checkedFree(p); }

  template <typename U>
  bool operator==(const CheckedAllocator<U>&) const { return true; }
};

// A std::vector whose growth throws GMemException when memory runs out.
template <typename T>
using CheckedVector = std::vector<T, CheckedAllocator<T>>;

// Base for heap-allocated engine objects: `new` goes through checkedAlloc.
struct CheckedNew {
  static void* operator new(size_t size) {
    if (size > static_cast<size_t>(INT32_MAX)) throw GMemException();
    return checkedAlloc(static_cast<int32_t>(size));
  }
  static void operator delete(void* p) { checkedFree(p); }
};
