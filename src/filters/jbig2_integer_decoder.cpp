/*
 * Decodes JBIG2 arithmetic integers and symbol identifiers one bit at a time from a started
 * MqDecoder, choosing each bit's context from the bits already decoded for that value.
 */
#include "filters/jbig2_integer_decoder.h"

#include <cstring>

void Jbig2IntegerDecoder::reset() { std::memset(contexts_, 0, sizeof contexts_); }

bool Jbig2IntegerDecoder::decode(MqDecoder& mq, int64_t* value) {
  uint32_t prev = 1;
  auto bit = [&]() {
    const int d = mq.decodeBit(&contexts_[prev]);
    // prev starts at 1 and shifts in each bit; once it passes 255 it keeps the last eight bits
    // plus bit 256, so it stays below 512.
    prev = prev < 256 ? (prev << 1 | static_cast<uint32_t>(d)) : (((prev << 1 | static_cast<uint32_t>(d)) & 511) | 256);
    return d;
  };
  const int sign = bit();
  int bits;
  int64_t offset;
  if (!bit()) {
    bits = 2, offset = 0;
  } else if (!bit()) {
    bits = 4, offset = 4;
  } else if (!bit()) {
    bits = 6, offset = 20;
  } else if (!bit()) {
    bits = 8, offset = 84;
  } else if (!bit()) {
    bits = 12, offset = 340;
  } else {
    // Each offset ends the previous range: prefix 10 reads 4 bits for 4..19, so prefix 110 starts
    // at 20.
    bits = 32, offset = 4436;
  }
  int64_t v = 0;
  for (int i = 0; i < bits; ++i) v = v << 1 | bit();
  v += offset;
  if (sign && v == 0) return false;
  *value = sign ? -v : v;
  return true;
}

Jbig2SymbolIdDecoder::Jbig2SymbolIdDecoder(int32_t codeLength)
    : codeLength_(codeLength), contexts_(size_t{1} << codeLength, 0) {}

uint32_t Jbig2SymbolIdDecoder::decode(MqDecoder& mq) {
  uint32_t prev = 1;
  for (int32_t i = 0; i < codeLength_; ++i) prev = prev << 1 | static_cast<uint32_t>(mq.decodeBit(&contexts_[prev]));
  // prev now holds a leading 1 above codeLength bits, and subtracting 2^codeLength leaves only
  // those bits.
  return prev - (uint32_t{1} << codeLength_);
}

int32_t jbig2SymbolCodeLength(int64_t count) {
  int32_t n = 0;
  while ((int64_t{1} << n) < count) ++n;
  return n;
}
