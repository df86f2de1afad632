// HuffmanLookup: a single-look-up decoding table for the canonical Huffman
// codes of deflate (RFC 1951), indexed by the next maxLength bits of input
// taken least significant bit first.
//
// Each entry packs the code length (high 16 bits) and the symbol (low 16
// bits); length 0 marks a bit pattern that is no code. Codes are assigned
// in canonical order (by length, then by symbol); when a damaged set of
// lengths over-subscribes the code space, later symbols overwrite earlier
// entries, so every index still holds one deterministic entry.
#pragma once

#include <cstdint>

#include "pdf/object/checked_allocator.h"

class HuffmanLookup {
public:
  // Builds the table from n code lengths (0 = symbol unused, at most 15).
  void build(const uint8_t* lengths, int32_t n);

  int32_t maxLength() const { return maxLength_; }
  uint32_t entry(uint32_t bits) const { return entries_[bits & mask_]; }
  static int32_t entryLength(uint32_t e) { return static_cast<int32_t>(e >> 16); }
  static int32_t entrySymbol(uint32_t e) { return static_cast<int32_t>(e & 0xFFFF); }

  // The shared tables of fixed-Huffman blocks.
  static const HuffmanLookup& fixedLiteralTable();
  static const HuffmanLookup& fixedDistanceTable();

private:
  int32_t maxLength_ = 0;
  uint32_t mask_ = 0;
  CheckedVector<uint32_t> entries_;
};
