#include "filters/huffman_lookup.h"

namespace {

uint32_t reverseBits(uint32_t code, int32_t len) {
  uint32_t r = 0;
  for (int32_t i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1u);
    code >>= 1;
  }
  return r;
}

}  // namespace

void HuffmanLookup::build(const uint8_t* lengths, int32_t n) {
  int32_t maxLength = 0;
  int32_t count[16] = {};
  for (int32_t i = 0; i < n; ++i) {
    int32_t len = lengths[i] > 15 ? 15 : lengths[i];
    if (len > maxLength) maxLength = len;
    ++count[len];
  }
  maxLength_ = maxLength;
  const uint32_t size = 1u << maxLength;
  mask_ = size - 1;
  entries_.assign(size, 0u);

  // Canonical codes (RFC 1951, 3.2.2): by length, then by symbol. Each code
  // is stored bit-reversed, since the input is read least significant bit
  // first, and repeated every 2^len entries to fill the longer indices.
  uint32_t code = 0;
  for (int32_t len = 1; len <= maxLength; ++len) {
    if (count[len] > 0) {
      for (int32_t sym = 0; sym < n; ++sym) {
        if (lengths[sym] != len) continue;
        const uint32_t e = static_cast<uint32_t>(len) << 16 | static_cast<uint32_t>(sym);
        for (uint32_t i = reverseBits(code, len); i < size; i += 1u << len) entries_[i] = e;
        ++code;
      }
    }
    code <<= 1;
  }
}

const HuffmanLookup& HuffmanLookup::fixedLiteralTable() {
  static const HuffmanLookup table = [] {
    uint8_t lengths[288];
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    HuffmanLookup t;
    t.build(lengths, 288);
    return t;
  }();
  return table;
}

const HuffmanLookup& HuffmanLookup::fixedDistanceTable() {
  // Symbols 0-29 only: the 5-bit codes of 30 and 31 stay invalid.
  static const HuffmanLookup table = [] {
    uint8_t lengths[32];
    for (int i = 0; i < 32; ++i) lengths[i] = i < 30 ? 5 : 0;
    HuffmanLookup t;
    t.build(lengths, 32);
    return t;
  }();
  return table;
}
