// PtrList: a growable array of borrowed pointers. The list never owns its
// elements; destroying it frees only the array. Indices are not checked.
#pragma once

#include <cstdint>

class PtrList {
public:
  // increment 0 doubles when growing and halves when shrinking.
  explicit PtrList(int32_t increment = 0);
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;
  ~PtrList();

  int32_t append(void* p);  // returns the new count
  void* get(int32_t i) const { return items_[i]; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  void* removeAt(int32_t i);

private:
  void** items_ = nullptr;
  int32_t capacity_ = 8;
  int32_t count_ = 0;
  int32_t increment_ = 0;
};
