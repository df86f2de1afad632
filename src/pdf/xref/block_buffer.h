// The input buffering shared by the block-based hashes (MD5, SHA-2): bytes
// are collected into whole blocks, and each whole block goes to transform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Appends n bytes of data to the kBlock-byte buffer that holds `buffered`
// bytes, calling transform(block) for every block that fills up; blocks
// wholly inside data are transformed in place, without a copy.
template <size_t kBlock, typename Transform>
void feedBlocks(uint8_t* buffer, size_t& buffered, const uint8_t* data, size_t n,
                Transform transform) {
  if (buffered > 0) {
    size_t take = std::min(n, kBlock - buffered);
    std::memcpy(buffer + buffered, data, take);
    buffered += take;
    data += take;
    n -= take;
    if (buffered < kBlock) return;
    transform(buffer);
    buffered = 0;
  }
  for (; n >= kBlock; n -= kBlock, data += kBlock) transform(data);
  if (n > 0) {
    std::memcpy(buffer, data, n);
    buffered = n;
  }
}
