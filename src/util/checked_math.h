// Overflow-checked arithmetic for sizes read from files: a width, height,
// component count or length is checked before it is multiplied or allocated.
#pragma once

#include <cstdint>
#include <optional>

// A real truncated toward zero to 32 bits, saturating at the int32 range;
// NaN gives 0. For values from files, where a plain cast would be undefined.
inline int32_t saturatingTruncate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

template <typename T>
std::optional<T> checkedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

template <typename T>
std::optional<T> checkedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// Product of several factors, or nullopt when any step overflows.
template <typename T, typename... Rest>
std::optional<T> checkedMul(T a, T b, Rest... rest) {
  auto ab = checkedMul(a, b);
  if (!ab) return std::nullopt;
  return checkedMul(*ab, static_cast<T>(rest)...);
}
