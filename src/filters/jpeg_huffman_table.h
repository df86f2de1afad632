// JpegHuffmanTable: one DC or AC Huffman table of a JPEG stream (ITU-T T.81
// annex C), with a look-up on the next 9 bits for the common short codes.
//
// Codes are matched by increasing length: a code of length l matches when it
// lies in [firstCode[l], firstCode[l] + count[l]). Counts are taken as given,
// so a damaged table that over-subscribes the code space still decodes
// deterministically (the shortest matching length wins). Symbols beyond the
// 256 a table can hold are dropped: the counts are cut so that a match never
// indexes outside the symbols that were read.
#pragma once

#include <cstdint>

class JpegHuffmanTable {
public:
  static constexpr int kLookupBits = 9;
  static constexpr int kMaxSymbols = 256;

  // counts[l - 1] codes of length l (1..16); symbols in code order, n of them.
  void build(const uint8_t counts[16], const uint8_t* symbols, int32_t n);

  bool defined() const { return defined_; }
  void clear() { defined_ = false; }

  // Look-up on the next kLookupBits bits: code length (0 when no code of at
  // most kLookupBits bits matches) in the high byte, symbol in the low byte.
  uint16_t lookup(uint32_t bits) const { return lookup_[bits]; }
  // For AC tables: the next kLookupBits bits hold a whole symbol with a
  // non-zero size and its magnitude bits, and the value fits in 8 bits:
  // value in the high byte (signed), run in bits 4..7, bits used in 0..3
  // (at most kLookupBits). 0 when the bits hold no such symbol.
  int16_t fastAc(uint32_t bits) const { return fastAc_[bits]; }
  // Slow match of a longer code: bits holds the next 16 bits; returns the
  // symbol and sets *length, or -1 when no code of 1..16 bits matches.
  int matchLong(uint32_t bits16, int* length) const;

private:
  int matchFrom(uint32_t bits16, int firstLength, int* length) const;

  bool defined_ = false;
  uint32_t firstCode_[17] = {};
  uint16_t firstSymbol_[17] = {};
  uint16_t count_[17] = {};
  uint8_t symbols_[kMaxSymbols] = {};
  uint16_t lookup_[1 << kLookupBits] = {};
  int16_t fastAc_[1 << kLookupBits] = {};
};
