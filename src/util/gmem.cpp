/*
 * Thin wrappers over malloc, realloc and free that turn a failed allocation or an impossible size
 * into GMemException instead of returning null.
 */
#include "util/gmem.h"

#include <cstdlib>
#include <cstring>

void* checkedAlloc(int32_t size) {
  if (size <= 0) return nullptr;
  void* p = std::malloc(static_cast<size_t>(size));
  if (!p) throw GMemException();
  return p;
}

void* checkedRealloc(void* block, int32_t size) {
  if (size <= 0) {
    std::free(block);
    return nullptr;
  }
  if (!block) return checkedAlloc(size);
  void* p = std::realloc(block, static_cast<size_t>(size));
  if (!p) throw GMemException();
  return p;
}

namespace {

void checkArraySize(int32_t count, int32_t size) {
  // Requiring count below 0x7fffffff / size keeps count * size inside int32. For size 8 the
  // largest count allowed is 268435454, which gives 2147483632 bytes.
  if (size <= 0 || count < 0 || count >= 0x7fffffff / size) throw GMemException();
}

}  // namespace

void* checkedAllocArray(int32_t count, int32_t size) {
  // A zero count returns null before the size check, so a zero count with a bad size does not
  // throw.
  if (count == 0) return nullptr;
  checkArraySize(count, size);
  return checkedAlloc(count * size);
}

void* checkedReallocArray(void* block, int32_t count, int32_t size) {
  if (count == 0) {
    std::free(block);
    return nullptr;
  }
  checkArraySize(count, size);
  return checkedRealloc(block, count * size);
}

void checkedFree(void* block) { std::free(block); }

char* copyCString(const char* text) {
  size_t n = std::strlen(text) + 1;
  if (n > 0x7fffffff) throw GMemException();
  char* copy = static_cast<char*>(checkedAlloc(static_cast<int32_t>(n)));
  std::memcpy(copy, text, n);
  return copy;
}
