// Overwrites passwords and keys with zeros before their memory is released.
#pragma once

#include <cstddef>

// Zeros n bytes at p. The stores go through a volatile pointer, so the
// compiler cannot drop them as dead even when the memory is freed next.
inline void wipeSecret(void* p, size_t n) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) bytes[i] = 0;
}
