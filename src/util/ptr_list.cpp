/*
 * Keeps borrowed pointers in a checked-allocated array that grows and shrinks by a fixed
 * increment, or doubles and halves when the increment is 0.
 */
#include "util/ptr_list.h"

#include <cstdint>
#include <cstring>

#include "util/gmem.h"

namespace {
constexpr int32_t kInitialCapacity = 8;
}

PtrList::PtrList(int32_t increment)
    : items_(static_cast<void**>(checkedAllocArray(kInitialCapacity, sizeof(void*)))),
      capacity_(kInitialCapacity),
      increment_(increment) {}

PtrList::~PtrList() { checkedFree(items_); }

int32_t PtrList::append(void* p) {
  if (count_ == capacity_) {
    // With increment 0, a capacity of 8 grows to 16. The sum is held in 64 bits so that the limit
    // test cannot overflow itself.
    int64_t grow = increment_ > 0 ? increment_ : capacity_;
    // A capacity past int32 cannot be allocated anyway; the checked allocator
    // throws for it, as for any size it cannot serve.
    if (capacity_ + grow > INT32_MAX) throw GMemException();
    int32_t newCapacity = static_cast<int32_t>(capacity_ + grow);
    items_ = static_cast<void**>(checkedReallocArray(items_, newCapacity, sizeof(void*)));
    capacity_ = newCapacity;
  }
  items_[count_++] = p;
  return count_;
}

void* PtrList::removeAt(int32_t i) {
  void* p = items_[i];
  // Moves the count_ - i - 1 later pointers down one slot, which keeps their order.
  std::memmove(items_ + i, items_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(void*));
  --count_;
  // Shrinks once the free slots reach one step. With increment 0, capacity 8 and count 4 after the
  // removal, the step is 4 and capacity becomes 4. At capacity 1 the step is 0, so a doubling list
  // never shrinks to nothing.
  int32_t step = increment_ > 0 ? increment_ : capacity_ / 2;
  if (step > 0 && capacity_ - count_ >= step) {
    capacity_ -= step;
    items_ = static_cast<void**>(checkedReallocArray(items_, capacity_, sizeof(void*)));
  }
  return p;
}
