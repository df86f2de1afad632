// JpxBlockDecoder: tier-1 of JPEG 2000 (ITU-T T.800 Annex D): decodes the
// coding passes of one code-block (significance propagation, magnitude
// refinement and cleanup per bit-plane, with the standard context
// modelling) from its codeword segments, with the MQ decoder or, in
// arithmetic bypass mode, raw bits.
//
// Coefficients come out as signed magnitudes with one extra fraction bit
// (value * 2, plus half of the last decoded bit-plane), so that both the
// reversible (divide by 2) and the irreversible (scale by half the step
// size) paths can use them. Damaged data decodes to some values; reading
// never leaves the segment data (the MQ decoder reads 0xFF past its end).
// One decoder is reused for every code-block of an image: its buffers grow
// to the largest block (at most 4096 samples).
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/mq_decoder.h"
#include "pdf/object/checked_allocator.h"

// One codeword segment of a code-block: the bytes and how many coding
// passes they hold.
struct JpxSegment {
  uint32_t length = 0;
  uint8_t passes = 0;
  uint8_t maxPasses = 0;  // passes this segment can hold (its termination)
};

// Code-block style bits (COD/COC).
enum : uint8_t {
  kJpxBypass = 0x01,
  kJpxResetContexts = 0x02,
  kJpxTerminateAll = 0x04,
  kJpxVerticallyCausal = 0x08,
  kJpxPredictableTermination = 0x10,
  kJpxSegmentationSymbols = 0x20,
};

class JpxBlockDecoder {
public:
  // Decodes a width x height block of a band with orientation 0 (LL), 1
  // (HL), 2 (LH) or 3 (HH). bitPlanes: bit-planes coded (the band's
  // magnitude bits minus the block's missing most significant ones).
  // The result is in coefficients() (width x height, row by row).
  void decode(const uint8_t* data, const JpxSegment* segments, int segmentCount, int32_t width, int32_t height,
              int orientation, int blockStyle, int bitPlanes);
  const int32_t* coefficients() const { return coef_.data(); }

  // Passes a segment may hold when it starts at pass `pass`.
  static int segmentCapacity(int pass, int blockStyle);

private:
  // Calls visit(flags, coefficient, lastRowOfStripe) for every sample in
  // scan order: stripes of four rows, column by column within a stripe.
  template <typename Visit>
  void forEachInStripes(Visit&& visit);
  void significancePass(int bp);
  void refinementPass(int bp);
  void cleanupPass(int bp);
  void rawSignificancePass(int bp);
  void rawRefinementPass(int bp);
  void resetContexts();
  int rawBit();
  void becomeSignificant(uint32_t* f, int32_t* c, int negative, int bp);
  int decodeSign(uint32_t flags);

  int32_t width_ = 0, height_ = 0;
  ptrdiff_t fstride_ = 0;  // flags row stride (width + 2)
  int orientation_ = 0;
  bool causal_ = false;
  const uint8_t* zcTable_ = nullptr;
  CheckedVector<uint32_t> flags_;  // with a border of one sample
  CheckedVector<int32_t> coef_;    // magnitudes, signs applied at the end
  MqDecoder mq_;
  uint8_t contexts_[19] = {};
  // Raw (bypass) bit reader.
  const uint8_t* raw_ = nullptr;
  size_t rawSize_ = 0, rawPos_ = 0;
  uint32_t rawByte_ = 0;
  int rawBits_ = 0;
};
