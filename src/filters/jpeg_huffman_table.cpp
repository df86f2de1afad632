/*
 * Builds canonical Huffman decoding state from the per-length counts and the symbol list, then
 * fills two tables indexed by the next kLookupBits bits. The first table gives the length and
 * symbol of a short code. The second packs an AC symbol together with its decoded magnitude value.
 * Codes longer than kLookupBits are found by matchFrom, which checks lengths from kLookupBits + 1
 * up to 16.
 */
#include "filters/jpeg_huffman_table.h"

void JpegHuffmanTable::build(const uint8_t counts[16], const uint8_t* symbols, int32_t n) {
  if (n > kMaxSymbols) n = kMaxSymbols;
  for (int32_t i = 0; i < kMaxSymbols; ++i) symbols_[i] = i < n ? symbols[i] : 0;
  // Canonical first codes (T.81 C.2): code starts at 0 and after each length
  // becomes (code + count) * 2.
  uint32_t code = 0;
  int32_t index = 0;
  for (int l = 1; l <= 16; ++l) {
    int32_t c = counts[l - 1];
    firstCode_[l] = code;
    firstSymbol_[l] = static_cast<uint16_t>(index);
    // Symbols past the table's end are dropped.
    int32_t usable = index + c <= n ? c : (index < n ? n - index : 0);
    count_[l] = static_cast<uint16_t>(usable);
    index += c;
    code = (code + static_cast<uint32_t>(c)) * 2;
  }
  for (uint32_t bits = 0; bits < (1u << kLookupBits); ++bits) {
    int length = 0;
    int sym = matchFrom(bits << (16 - kLookupBits), 1, &length);
    // An entry of 0 means no code of at most kLookupBits bits matched, and the caller must fall
    // back to matchLong.
    lookup_[bits] = (sym >= 0 && length <= kLookupBits) ? static_cast<uint16_t>(length << 8 | sym) : 0;
    fastAc_[bits] = 0;
    int size = sym & 15;
    if (sym < 0 || length > kLookupBits || size == 0 || length + size > kLookupBits) continue;
    // The magnitude bits follow the code (T.81 F.2.2.1).
    int32_t v = static_cast<int32_t>((bits >> (kLookupBits - length - size)) & ((1u << size) - 1));
    // A value whose top magnitude bit is clear is negative. Example: size 3 with bits 010 (2)
    // gives 2 - 7 = -5.
    if (v < (1 << (size - 1))) v -= (1 << size) - 1;
    if (v < -128 || v > 127) continue;
    fastAc_[bits] = static_cast<int16_t>(v * 256 + ((sym >> 4) << 4) + length + size);
  }
  defined_ = true;
}

int JpegHuffmanTable::matchFrom(uint32_t bits16, int firstLength, int* length) const {
  for (int l = firstLength; l <= 16; ++l) {
    uint32_t code = bits16 >> (16 - l);
    if (code >= firstCode_[l] && code - firstCode_[l] < count_[l]) {
      *length = l;
      return symbols_[firstSymbol_[l] + (code - firstCode_[l])];
    }
  }
  return -1;
}

int JpegHuffmanTable::matchLong(uint32_t bits16, int* length) const {
  return matchFrom(bits16, kLookupBits + 1, length);
}
