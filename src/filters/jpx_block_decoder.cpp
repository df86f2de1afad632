/*
 * Decodes one JPEG 2000 code-block. decode() walks the codeword segments in order and starts each
 * one on either the MQ decoder or the raw bit reader. It then runs the passes: a cleanup of the
 * top bit-plane, followed by significance, refinement and cleanup for each lower plane. Every pass
 * scans four-row stripes over a flag grid with a one-sample border, so becomeSignificant can mark
 * all eight neighbours without bounds checks. The tables built once in kTables turn neighbour
 * flags into zero-coding and sign contexts. Magnitudes accumulate in coef_, and the signs are
 * applied only after the last pass.
 */
#include "filters/jpx_block_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Per-sample flags: significance of the eight neighbours, the signs of the
// four direct ones, and the sample's own state.
constexpr uint32_t kSigNW = 1u << 0, kSigN = 1u << 1, kSigNE = 1u << 2, kSigW = 1u << 3, kSigE = 1u << 4,
                   kSigSW = 1u << 5, kSigS = 1u << 6, kSigSE = 1u << 7;
constexpr uint32_t kSgnN = 1u << 8, kSgnW = 1u << 9, kSgnE = 1u << 10, kSgnS = 1u << 11;
constexpr uint32_t kSig = 1u << 12, kRefined = 1u << 13, kVisited = 1u << 14, kNegative = 1u << 15;
// The eight neighbour significance bits are also the index into the zero-coding tables.
constexpr uint32_t kNeighbours = 0xFF;
// What the next stripe contributes (dropped in vertically causal mode).
constexpr uint32_t kSouth = kSigSW | kSigS | kSigSE | kSgnS;

// Context numbering: zero coding uses 0..8 and sign coding 9..13, both from kTables. Refinement
// uses 14..16, run mode 17 and the uniform context 18, giving the 19 entries of contexts_.
constexpr int kUniformContext = 18, kRunContext = 17;

struct Tables {
  uint8_t zc[3][256];  // LL/LH, HL, HH
  uint8_t sign[256];   // context | xor bit << 7, by the direct neighbours
  Tables() {
    for (int f = 0; f < 256; ++f) {
      int h = !!(f & kSigW) + !!(f & kSigE);
      int v = !!(f & kSigN) + !!(f & kSigS);
      int d = !!(f & kSigNW) + !!(f & kSigNE) + !!(f & kSigSW) + !!(f & kSigSE);
      zc[0][f] = lowContext(h, v, d);
      // HL bands use the same rule with the horizontal and vertical counts swapped.
      zc[1][f] = lowContext(v, h, d);
      int hv = h + v, ctx;
      // HH bands rank the diagonal count first. Example: d = 1 with hv = 1 gives context 4.
      if (d >= 3) ctx = 8;
      else if (d == 2) ctx = hv >= 1 ? 7 : 6;
      else if (d == 1) ctx = hv >= 2 ? 5 : (hv == 1 ? 4 : 3);
      else ctx = hv >= 2 ? 2 : hv;
      zc[2][f] = static_cast<uint8_t>(ctx);
    }
    // Index: bit0 N significant, 1 W, 2 E, 3 S, bits 4-7 their signs.
    for (int i = 0; i < 256; ++i) {
      // A neighbour contributes +1 when significant and positive, -1 when significant and
      // negative, and 0 when insignificant.
      auto contrib = [&](int sigBit, int sgnBit) { return (i >> sigBit & 1) ? ((i >> sgnBit & 1) ? -1 : 1) : 0; };
      int hc = std::clamp(contrib(1, 5) + contrib(2, 6), -1, 1);
      int vc = std::clamp(contrib(0, 4) + contrib(3, 7), -1, 1);
      int ctx, x = 0;
      if (hc == 1) ctx = vc == 1 ? 13 : (vc == 0 ? 12 : 11);
      else if (hc == 0) ctx = vc == 1 ? 10 : (vc == 0 ? 9 : 10), x = vc == -1;
      else ctx = vc == 1 ? 11 : (vc == 0 ? 12 : 13), x = 1;
      // decodeSign uses the low five bits as the context and XORs bit 7 into the decoded bit.
      sign[i] = static_cast<uint8_t>(ctx | x << 7);
    }
  }
  static uint8_t lowContext(int h, int v, int d) {
    if (h == 2) return 8;
    if (h == 1) return v >= 1 ? 7 : (d >= 1 ? 6 : 5);
    if (v == 2) return 4;
    if (v == 1) return 3;
    return d >= 2 ? 2 : static_cast<uint8_t>(d);
  }
};

const Tables kTables;

inline int signIndex(uint32_t f) {
  // Moves the N, W, E and S significance bits (1, 3, 4, 6) into bits 0..3 and their sign bits
  // (8..11) into bits 4..7, which is the index layout of the sign table.
  return static_cast<int>((f & kSigN) >> 1 | (f & kSigW) >> 2 | (f & kSigE) >> 2 | (f & kSigS) >> 3 | (f >> 4 & 0xF0));
}

}  // namespace

int JpxBlockDecoder::segmentCapacity(int pass, int blockStyle) {
  // When every pass is terminated, each segment holds one pass.
  if (blockStyle & kJpxTerminateAll) return 1;
  if (blockStyle & kJpxBypass) {
    // The first ten passes are the top plane's cleanup plus three full bit-planes, and they share
    // one MQ segment. Example: a segment starting at pass 4 can hold 6 passes.
    if (pass < 10) return 10 - pass;
    int k = (pass - 10) % 3;
    return k == 0 ? 2 : 1;  // raw significance + refinement, then an arithmetic cleanup
  }
  // 255 is the largest pass count a segment's uint8_t field can record.
  return 255;
}

void JpxBlockDecoder::resetContexts() {
  std::memset(contexts_, 0, sizeof(contexts_));
  // The memset leaves every context at zero. Only context 0, the run context and the uniform
  // context get the states passed to makeContext.
  contexts_[0] = MqDecoder::makeContext(4, 0);
  contexts_[kRunContext] = MqDecoder::makeContext(3, 0);
  contexts_[kUniformContext] = MqDecoder::makeContext(46, 0);
}

inline void JpxBlockDecoder::becomeSignificant(uint32_t* f, int32_t* c, int negative, int bp) {
  *c = (3 << bp);
  const ptrdiff_t s = fstride_;
  *f |= kSig | (negative ? kNegative : 0);
  // The one-sample border keeps these eight writes inside flags_ even for samples on the block's
  // edge.
  f[-s - 1] |= kSigSE;
  f[-s] |= kSigS | (negative ? kSgnS : 0);
  f[-s + 1] |= kSigSW;
  f[-1] |= kSigE | (negative ? kSgnE : 0);
  f[1] |= kSigW | (negative ? kSgnW : 0);
  f[s - 1] |= kSigNE;
  f[s] |= kSigN | (negative ? kSgnN : 0);
  f[s + 1] |= kSigNW;
}

inline int JpxBlockDecoder::decodeSign(uint32_t flags) {
  uint8_t e = kTables.sign[signIndex(flags)];
  return mq_.decodeBit(&contexts_[e & 0x1F]) ^ (e >> 7);
}

int JpxBlockDecoder::rawBit() {
  if (rawBits_ == 0) {
    uint32_t prev = rawByte_;
    rawByte_ = rawPos_ < rawSize_ ? raw_[rawPos_] : 0xFF;
    ++rawPos_;
    // A byte that follows 0xFF carries a stuffed top bit, so only its low 7 bits are read. Bytes
    // read past the end are 0xFF.
    rawBits_ = prev == 0xFF ? 7 : 8;
  }
  --rawBits_;
  return rawByte_ >> rawBits_ & 1;
}

template <typename Visit>
void JpxBlockDecoder::forEachInStripes(Visit&& visit) {
  const int32_t w = width_, h = height_;
  const ptrdiff_t s = fstride_;
  for (int32_t y0 = 0; y0 < h; y0 += 4) {
    const int32_t y1 = std::min(y0 + 4, h);
    for (int32_t x = 0; x < w; ++x) {
      // Flags sit one row and one column in from the border, hence y0 + 1 and x + 1.
      uint32_t* f = flags_.data() + (y0 + 1) * s + x + 1;
      int32_t* c = coef_.data() + y0 * w + x;
      // The third argument is true only for the fourth row of a full stripe.
      for (int32_t y = y0; y < y1; ++y, f += s, c += w) visit(f, c, y == y0 + 3);
    }
  }
}

void JpxBlockDecoder::significancePass(int bp) {
  forEachInStripes([&](uint32_t* f, int32_t* c, bool stripeEnd) {
    uint32_t fl = *f;
    // In vertically causal mode, the fourth row ignores flags that come from the next stripe.
    if (causal_ && stripeEnd) fl &= ~kSouth;
    // Only insignificant samples with a significant neighbour are coded here. kVisited keeps both
    // refinement and cleanup in this plane from touching them again.
    if ((fl & kSig) || !(fl & kNeighbours)) return;
    *f |= kVisited;
    if (mq_.decodeBit(&contexts_[zcTable_[fl & kNeighbours]])) becomeSignificant(f, c, decodeSign(fl), bp);
  });
}

void JpxBlockDecoder::rawSignificancePass(int bp) {
  forEachInStripes([&](uint32_t* f, int32_t* c, bool stripeEnd) {
    uint32_t fl = *f;
    if (causal_ && stripeEnd) fl &= ~kSouth;
    if ((fl & kSig) || !(fl & kNeighbours)) return;
    *f |= kVisited;
    if (rawBit()) becomeSignificant(f, c, rawBit(), bp);
  });
}

void JpxBlockDecoder::refinementPass(int bp) {
  const int32_t half = 1 << bp;
  forEachInStripes([&](uint32_t* f, int32_t* c, bool stripeEnd) {
    uint32_t fl = *f;
    // Refines only samples that were significant before this bit-plane. Those that became
    // significant in this plane's significance pass carry kVisited and are skipped.
    if ((fl & (kSig | kVisited)) != kSig) return;
    if (causal_ && stripeEnd) fl &= ~kSouth;
    // Context 16 is used after a sample's first refinement. Before that, context 15 is used if any
    // neighbour is significant, otherwise 14.
    int ctx = (fl & kRefined) ? 16 : ((fl & kNeighbours) ? 15 : 14);
    *c += mq_.decodeBit(&contexts_[ctx]) ? half : -half;
    *f |= kRefined;
  });
}

// The raw variant ignores stripe ends because it uses no context.
void JpxBlockDecoder::rawRefinementPass(int bp) {
  const int32_t half = 1 << bp;
  forEachInStripes([&](uint32_t* f, int32_t* c, bool) {
    if ((*f & (kSig | kVisited)) != kSig) return;
    *c += rawBit() ? half : -half;
    *f |= kRefined;
  });
}

void JpxBlockDecoder::cleanupPass(int bp) {
  const int32_t w = width_, h = height_;
  const ptrdiff_t s = fstride_;
  for (int32_t y0 = 0; y0 < h; y0 += 4) {
    const int32_t y1 = std::min(y0 + 4, h);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t* f = flags_.data() + (y0 + 1) * s + x + 1;
      int32_t* c = coef_.data() + y0 * w + x;
      int32_t y = y0;
      // Run mode: a full stripe column of insignificant, unvisited samples
      // without significant neighbours.
      if (y1 - y0 == 4) {
        uint32_t last = f[3 * s];
        if (causal_) last &= ~kSouth;
        // Run mode needs all four samples to be insignificant, unvisited and free of significant
        // neighbours. For the fourth sample this is checked after the causal mask.
        uint32_t any = (f[0] | f[s] | f[2 * s]) & (kSig | kVisited | kNeighbours);
        any |= last & (kSig | kVisited | kNeighbours);
        if (!any) {
          // A 0 on the run context means all four samples stay insignificant, so the column is
          // done.
          if (!mq_.decodeBit(&contexts_[kRunContext])) continue;
          // Two uniform bits give the row, 0..3, of the first significant sample. The samples
          // after it are then coded normally.
          int r = mq_.decodeBit(&contexts_[kUniformContext]) << 1;
          r |= mq_.decodeBit(&contexts_[kUniformContext]);
          uint32_t* fr = f + r * s;
          uint32_t fl = *fr;
          if (causal_ && r == 3) fl &= ~kSouth;
          becomeSignificant(fr, c + r * w, decodeSign(fl), bp);
          y = y0 + r + 1;
          f += (r + 1) * s;
          c += (r + 1) * w;
        }
      }
      for (; y < y1; ++y, f += s, c += w) {
        uint32_t fl = *f;
        // Skips samples that are already significant or that were coded in this plane's
        // significance pass.
        if (fl & (kSig | kVisited)) continue;
        if (causal_ && y == y0 + 3) fl &= ~kSouth;
        if (mq_.decodeBit(&contexts_[zcTable_[fl & kNeighbours]])) becomeSignificant(f, c, decodeSign(fl), bp);
      }
    }
  }
  // The visited marks of this bit-plane are done with.
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* f = flags_.data() + (y + 1) * s + 1;
    for (int32_t x = 0; x < w; ++x) f[x] &= ~kVisited;
  }
}

void JpxBlockDecoder::decode(const uint8_t* data, const JpxSegment* segments, int segmentCount, int32_t width,
                             int32_t height, int orientation, int blockStyle, int bitPlanes) {
  width_ = width;
  height_ = height;
  fstride_ = width + 2;
  orientation_ = orientation;
  causal_ = blockStyle & kJpxVerticallyCausal;
  // Orientation 1 (HL) uses the transposed table and 3 (HH) the diagonal one; 0 and 2 share the
  // first table.
  zcTable_ = kTables.zc[orientation == 1 ? 1 : (orientation == 3 ? 2 : 0)];
  const size_t flagCount = static_cast<size_t>(width + 2) * (height + 2);
  // The buffers only grow, so reuse reallocates only for a larger block. Only the prefix in use is
  // cleared.
  if (flags_.size() < flagCount) flags_.resize(flagCount);
  std::fill(flags_.begin(), flags_.begin() + flagCount, 0u);
  const size_t n = static_cast<size_t>(width) * height;
  if (coef_.size() < n) coef_.resize(n);
  std::fill(coef_.begin(), coef_.begin() + n, 0);
  // Values keep one fraction bit, so 30 bit-planes at most fit.
  if (bitPlanes <= 0 || bitPlanes > 30) return;

  resetContexts();
  int pass = 0;  // 0: cleanup of the top bit-plane, then significance, refinement, cleanup
  size_t offset = 0;
  const bool bypass = blockStyle & kJpxBypass;
  for (int seg = 0; seg < segmentCount; ++seg) {
    const JpxSegment& sg = segments[seg];
    const uint8_t* segData = data + offset;
    // Segments lie back to back in data, so each one starts where the previous one ended.
    offset += sg.length;
    // In bypass mode, from pass 10 on, significance and refinement passes read raw bits and each
    // cleanup uses the MQ decoder. Example: pass 10 is raw significance, pass 12 is an MQ cleanup.
    bool raw = bypass && pass >= 10 && (pass - 10) % 3 != 2;
    if (raw) {
      raw_ = segData;
      rawSize_ = sg.length;
      rawPos_ = 0;
      rawBits_ = 0;
      rawByte_ = 0;
    } else {
      mq_.start(segData, sg.length);
    }
    for (int k = 0; k < sg.passes; ++k, ++pass) {
      int kind = pass == 0 ? 2 : (pass - 1) % 3;  // 0 significance, 1 refinement, 2 cleanup
      // Example with bitPlanes 5: pass 0 codes plane 4, passes 1..3 code plane 3, and pass 4 codes
      // plane 2.
      int bp = bitPlanes - 1 - (pass + 2) / 3;
      if (bp < 0) return;
      switch (kind) {
        case 0:
          raw ? rawSignificancePass(bp) : significancePass(bp);
          break;
        case 1:
          raw ? rawRefinementPass(bp) : refinementPass(bp);
          break;
        default:
          cleanupPass(bp);
          if (blockStyle & kJpxSegmentationSymbols) {
            // After each cleanup, four bits on the uniform context are decoded and discarded as
            // the segmentation symbol.
            for (int i = 0; i < 4; ++i) mq_.decodeBit(&contexts_[kUniformContext]);
          }
          break;
      }
      // With this style bit, the contexts are reset after every pass, whatever its kind.
      if (blockStyle & kJpxResetContexts) resetContexts();
    }
  }
  // Apply the signs.
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* f = flags_.data() + (y + 1) * fstride_ + 1;
    int32_t* c = coef_.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x)
      if (f[x] & kNegative) c[x] = -c[x];
  }
}
