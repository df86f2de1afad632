// Overflow-checked arithmetic for sizes read from files: a width, height,
// component count or length is checked before it is multiplied or allocated.
#pragma once

#include <cstdint>
#include <optional>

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
