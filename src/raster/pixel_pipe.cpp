/*
 * Runs the per-pixel compositing of PixelPipe. The constructor clamps the alpha, precomputes alpha
 * bytes and, through Impl::select, stores four function pointers specialised by color mode and by
 * whether plain source-over suffices. moveTo puts the destination, alpha, soft-mask, group and
 * screen cursors on one pixel. The public draw routines trim and charge a span, call moveTo,
 * record the painted box and hand off to the chosen function. That function writes each pixel
 * through sourceOver or composite and steps every cursor with advance, or writes runs of opaque
 * pixels at once with opaqueSpan. drawPixel, drawPixelColor and skip rely on a prior moveTo.
 */
#include "raster/pixel_pipe.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "raster/color_source.h"
#include "raster/coverage_buffer.h"
#include "raster/halftone_screen.h"
#include "util/work_budget.h"

namespace {

// round(v) = floor(v + 0.5) for the non-negative alphas of the pipe.
inline int roundAlpha(double v) { return static_cast<int>(v + 0.5); }

// n / d for 0 <= n < 2^17 and 1 <= d <= 255 as a multiply and shift:
// m = ceil(2^32 / d) makes (n * m) >> 32 exact in that range, and saves
// the hardware division of the compositing rule in every pixel.
struct Reciprocals {
  // Indexed by the divisor; m[0] is 0, so divideBy(n, 0) yields 0 rather than trapping.
  uint64_t m[256];
  Reciprocals() {
    m[0] = 0;
    // Example: d = 3 gives m = 1431655766, and (300 * m) >> 32 = 100.
    for (uint64_t d = 1; d < 256; ++d) m[d] = ((uint64_t{1} << 32) + d - 1) / d;
  }
};
const Reciprocals kReciprocals;

// n must be non-negative and d in 1..255 for the result to equal n / d truncated.
inline int divideBy(int n, int d) {
  return static_cast<int>((static_cast<uint64_t>(n) * kReciprocals.m[d]) >> 32);
}

template <RasterColorMode M>
constexpr int kComponents = rasterComponentCount(M);

// Normal blending of cS over cD into out: ((a2 - aS) * cD + aS * cS) / a2
// per component, a2 > 0 being the result alpha.
template <RasterColorMode M>
inline void blendNormal(const uint8_t* cS, const uint8_t* cD, int aS, int a2, uint8_t* out) {
  // Example: aS = 128 over an opaque backdrop (a2 = 255) with cS = 255 and cD = 0 gives (127 * 0 +
  // 128 * 255) / 255 = 128.
  for (int i = 0; i < kComponents<M>; ++i) {
    out[i] = static_cast<uint8_t>(divideBy((a2 - aS) * cD[i] + aS * cS[i], a2));
  }
}

}  // namespace

// Static helpers with access to the pipe's private cursors; each takes the pipe by reference, so
// select can store them as plain function pointers.
struct PixelPipe::Impl {
  template <RasterColorMode M>
  static void advance(PixelPipe& p) {
    // All cursors step together, so x_, dst_/mask_, alphaDst_ and screenX_ keep naming the same
    // pixel.
    ++p.x_;
    if constexpr (M == RasterColorMode::Mono1) {
      // Mono1 bits run from the most significant bit: after mask 0x01 the mask wraps to 0x80 on
      // the next byte.
      p.mask_ >>= 1;
      if (!p.mask_) {
        p.mask_ = 0x80;
        ++p.dst_;
      }
      // The screen column wraps at the screen size, so the threshold matrix tiles the row.
      if (++p.screenX_ == p.screen_->size()) p.screenX_ = 0;
    } else {
      p.dst_ += kComponents<M>;
    }
    if (p.alphaDst_) ++p.alphaDst_;
  }

  // Same order of tests as HalftoneScreen::test, but it reads the row and column that moveTo and
  // advance keep instead of recomputing the tile position.
  static bool screenWhite(const PixelPipe& p, int v) {
    const HalftoneScreen& s = *p.screen_;
    if (v + 5 >= s.maxValue()) return true;
    if (v < s.minValue()) return false;
    return v >= p.screenRow_[p.screenX_];
  }

  template <RasterColorMode M>
  static void writeColor(PixelPipe& p, const uint8_t* c) {
    if constexpr (M == RasterColorMode::Mono1) {
      if (screenWhite(p, c[0])) {
        *p.dst_ |= p.mask_;
      } else {
        *p.dst_ &= static_cast<uint8_t>(~p.mask_);
      }
    } else if constexpr (M == RasterColorMode::Mono8) {
      *p.dst_ = c[0];
    } else if constexpr (M == RasterColorMode::Rgb8) {
      p.dst_[0] = c[0];
      p.dst_[1] = c[1];
      p.dst_[2] = c[2];
    } else {
      // Bgr8 stores the bytes reversed while c stays red, green, blue.
      p.dst_[0] = c[2];
      p.dst_[1] = c[1];
      p.dst_[2] = c[0];
    }
  }

  template <RasterColorMode M>
  static void readBackdrop(const PixelPipe& p, uint8_t* cD) {
    if constexpr (M == RasterColorMode::Mono1) {
      // A set bit is white, so it reads back as 255.
      cD[0] = (*p.dst_ & p.mask_) ? 255 : 0;
    } else if constexpr (M == RasterColorMode::Mono8) {
      cD[0] = *p.dst_;
    } else if constexpr (M == RasterColorMode::Rgb8) {
      cD[0] = p.dst_[0];
      cD[1] = p.dst_[1];
      cD[2] = p.dst_[2];
    } else {
      cD[0] = p.dst_[2];
      cD[1] = p.dst_[1];
      cD[2] = p.dst_[0];
    }
  }

  // The color of the pixel at the cursor: the source's, or the static color
  // when there is no per-pixel source. buffer holds a source color.
  static const uint8_t* sourceColor(const PixelPipe& p, uint8_t* buffer) {
    if (!p.source_) return p.staticColor_;
    const RasterColor rc = p.source_->colorAt(p.x_, p.y_);
    // buffer needs room for 3 bytes; the caller gets either buffer or staticColor_ back.
    std::memcpy(buffer, rc.c, 3);
    return buffer;
  }

  template <RasterColorMode M>
  static void writeOpaque(PixelPipe& p, const uint8_t* c) {
    writeColor<M>(p, c);
    if (p.alphaDst_) *p.alphaDst_ = 255;
  }

  // Outside the mask's rows (smask_ null) or past its width the mask byte is 0, which makes the
  // source fully transparent there.
  static int softMaskByte(const PixelPipe& p) {
    return (p.smask_ && p.x_ < p.smaskEnd_) ? p.smask_[p.x_] : 0;
  }

  // A group backdrop without an alpha plane counts as opaque; pixels outside it count as alpha 0.
  static int groupAlpha(const PixelPipe& p) {
    if (!p.group_->alpha()) return 255;
    const int gx = p.x_ + p.groupX_;
    return (p.groupAlpha_ && gx >= 0 && gx < p.groupEnd_) ? p.groupAlpha_[gx] : 0;
  }

  // The general pipe at the cursor, for source alpha aS (0..255).
  template <RasterColorMode M>
  static void composite(PixelPipe& p, const uint8_t* cS, int aS) {
    constexpr int n = kComponents<M>;
    // Opaque with no blend function: the result is the source color with alpha 255.
    if (p.noTransparency_ && !p.blend_) {
      writeOpaque<M>(p, cS);
      return;
    }
    uint8_t cD[3] = {0, 0, 0};
    readBackdrop<M>(p, cD);
    const int aD = p.alphaDst_ ? *p.alphaDst_ : 255;
    uint8_t corrected[3];
    // aS == 0 is skipped because the correction divides by aS. Example: cS = 200, cD = 100, aD =
    // 255, aS = 128 gives 200 + 100 * 127 / 128 = 299, clamped to 255.
    if (p.nonIsolatedCount_ && aS != 0) {
      // A non-isolated group's colors already contain the backdrop they were
      // started from; remove it before compositing (ISO 32000-1, 11.4.8),
      // with the group pixel's own alpha aS as the group alpha.
      for (int i = 0; i < n; ++i) {
        const int c = cS[i] + (cS[i] - cD[i]) * aD * (255 - aS) / (255 * aS);
        corrected[i] = static_cast<uint8_t>(std::clamp(c, 0, 255));
      }
      cS = corrected;
    }
    uint8_t cB[3] = {0, 0, 0};
    if (p.blend_) p.blend_(cS, cD, cB, M);
    uint8_t out[3] = {0, 0, 0};
    int aR;
    // Opaque source with a blend function: the blended color is mixed with the source by backdrop
    // alpha, and the result stays opaque.
    if (p.noTransparency_) {
      aR = 255;
      for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(div255((255 - aD) * cS[i] + aD * cB[i]));
    } else {
      // Example: aS = 128 over aD = 255 gives 128 + 255 - div255(32640) = 128 + 255 - 128 = 255.
      aR = aS + aD - div255(aS * aD);
      int a2 = aR;
      // The backdrop a blend mode mixes with: in a non-isolated group that is
      // the group so far over the group's backdrop (ISO 32000-1, 11.3.7.4),
      // not the group's own alpha, which starts at 0.
      int aB = aD;
      if (p.group_) {
        const int a0 = groupAlpha(p);
        // a2 also folds in the group backdrop's alpha a0 and is the divisor of the color step,
        // while only aR goes into the alpha plane.
        a2 = aR + a0 - div255(aR * a0);
        aB = aD + a0 - div255(aD * a0);
      }
      // When a2 is 0 the color stays 0 and nothing is divided.
      if (a2 != 0) {
        if (!p.blend_) {
          blendNormal<M>(cS, cD, aS, a2, out);
        } else {
          for (int i = 0; i < n; ++i) {
            // The source is first mixed with its blended color by aB, then weighted by aS as in
            // normal blending.
            const int mixed = (aS * ((255 - aB) * cS[i] + aB * cB[i])) / 255;
            out[i] = static_cast<uint8_t>(divideBy((a2 - aS) * cD[i] + mixed, a2));
          }
        }
      }
    }
    writeColor<M>(p, out);
    if (p.alphaDst_) *p.alphaDst_ = static_cast<uint8_t>(aR);
  }

  // composite() for a pipe without blend function, group backdrop or
  // non-isolated correction whose pixels are not all opaque: plain source
  // over, the path of every anti-aliased edge and transparent fill.
  template <RasterColorMode M>
  static void sourceOver(PixelPipe& p, const uint8_t* cS, int aS) {
    // An opaque source pixel replaces the backdrop (the blend below gives
    // exactly cS and alpha 255): the inside of images drawn pixel by pixel.
    if (aS == 255) {
      writeOpaque<M>(p, cS);
      return;
    }
    uint8_t cD[3] = {0, 0, 0};
    readBackdrop<M>(p, cD);
    // A bitmap without an alpha plane counts as opaque.
    const int aD = p.alphaDst_ ? *p.alphaDst_ : 255;
    const int aR = aS + aD - div255(aS * aD);
    uint8_t out[3] = {0, 0, 0};
    // aR is 0 only when both aS and aD are 0; the color then stays 0.
    if (aR != 0) blendNormal<M>(cS, cD, aS, aR, out);
    writeColor<M>(p, out);
    if (p.alphaDst_) *p.alphaDst_ = static_cast<uint8_t>(aR);
  }

  template <RasterColorMode M, bool Plain>
  static void blendPixel(PixelPipe& p, const uint8_t* c, int aS) {
    if constexpr (Plain) {
      sourceOver<M>(p, c, aS);
    } else {
      composite<M>(p, c, aS);
    }
  }

  template <RasterColorMode M, bool Plain>
  static void pixel(PixelPipe& p, const uint8_t* c, int aS) {
    // Advancing after the write makes consecutive drawPixel calls fill consecutive pixels.
    blendPixel<M, Plain>(p, c, aS);
    advance<M>(p);
  }

  template <RasterColorMode M>
  static void opaqueSpan(PixelPipe& p, int x0, int x1) {
    // x0..x1 is inclusive, so x0 == x1 writes one pixel.
    const int count = x1 - x0 + 1;
    const uint8_t* c = p.staticColor_;
    if constexpr (M == RasterColorMode::Mono1) {
      // The screen test of screenWhite: its first two cases hold for the
      // whole span.
      const HalftoneScreen& s = *p.screen_;
      const int size = s.size();
      const int v = c[0];
      const bool allWhite = v + 5 >= s.maxValue();
      auto put = [&p, size](bool white) {
        if (white) {
          *p.dst_ |= p.mask_;
        } else {
          *p.dst_ &= static_cast<uint8_t>(~p.mask_);
        }
        p.mask_ >>= 1;
        if (!p.mask_) {
          p.mask_ = 0x80;
          ++p.dst_;
        }
        if (++p.screenX_ == size) p.screenX_ = 0;
      };
      // Between minValue and the white cutoff each pixel is compared with its threshold; otherwise
      // the whole span is white, or black below minValue.
      if (!allWhite && v >= s.minValue()) {
        for (int i = 0; i < count; ++i) put(v >= p.screenRow_[p.screenX_]);
      } else {
        for (int i = 0; i < count; ++i) put(allWhite);
      }
    } else if constexpr (M == RasterColorMode::Mono8) {
      std::memset(p.dst_, c[0], count);
      p.dst_ += count;
    } else {
      uint8_t* d = p.dst_;
      // A gray color is the same in either byte order, so one memset fills it.
      if (c[0] == c[1] && c[1] == c[2]) {
        std::memset(d, c[0], 3 * count);
      } else {
        // b0 and b2 place red and blue where the bitmap's byte order needs them.
        const uint8_t b0 = M == RasterColorMode::Rgb8 ? c[0] : c[2];
        const uint8_t b2 = M == RasterColorMode::Rgb8 ? c[2] : c[0];
        for (int i = 0; i < count; ++i, d += 3) {
          d[0] = b0;
          d[1] = c[1];
          d[2] = b2;
        }
      }
      p.dst_ += 3 * count;
    }
    if (p.alphaDst_) {
      std::memset(p.alphaDst_, 255, count);
      p.alphaDst_ += count;
    }
    // Mono1's screen column was already stepped by put; only x_ remains.
    p.x_ += count;
  }

  template <RasterColorMode M, bool Plain>
  static void span(PixelPipe& p, int x0, int x1) {
    // Every pixel of the span gets the same opaque color, so opaqueSpan writes it without the
    // per-pixel path.
    if (p.opaqueFull_ && !p.source_) {
      opaqueSpan<M>(p, x0, x1);
      return;
    }
    uint8_t buffer[3];
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* c = sourceColor(p, buffer);
      if (p.opaqueFull_) {
        writeOpaque<M>(p, c);
      } else {
        // Without a soft mask every pixel of the span has the same constant alpha.
        const int aS = p.softMask_ ? roundAlpha(p.alphaIn_ * softMaskByte(p)) : p.alphaByte_;
        blendPixel<M, Plain>(p, c, aS);
      }
      advance<M>(p);
    }
  }

  template <RasterColorMode M, bool Plain>
  static void coverage(PixelPipe& p, int x0, int x1, const uint8_t* counts) {
    const double* gamma = coverageGamma();
    const bool opaqueRuns = p.opaqueFull_ && !p.source_;
    uint8_t buffer[3];
    for (int x = x0; x <= x1; ++x, ++counts) {
      const int n = *counts;
      if (n == 16 && opaqueRuns) {
        // A run of fully covered pixels is written like an opaque span.
        int last = x;
        while (last < x1 && counts[last - x + 1] == 16) ++last;
        // counts[last - x + 1] looks ahead from the current pixel; opaqueSpan advances every
        // cursor past last, so advance is not called for the run.
        opaqueSpan<M>(p, x, last);
        // Moving counts and x to last lets the loop's own increment land on the pixel after the
        // run.
        counts += last - x;
        x = last;
        continue;
      }
      // Count 0 leaves the pixel untouched but still advances the cursors.
      if (n) {
        const uint8_t* c = sourceColor(p, buffer);
        if (n == 16 && p.opaqueFull_) {
          writeOpaque<M>(p, c);
        } else {
          // Without a soft mask the constructor's table gives the alpha; with one, the mask byte
          // and gamma scale alphaIn_ per pixel.
          const int aS = p.softMask_ ? roundAlpha(p.alphaIn_ * softMaskByte(p) * gamma[n])
                                     : p.coverageAlpha_[n];
          blendPixel<M, Plain>(p, c, aS);
        }
      }
      advance<M>(p);
    }
  }

  template <RasterColorMode M, bool Plain>
  static void shaped(PixelPipe& p, int x0, int x1, const uint8_t* shapes) {
    const bool opaqueRuns = p.opaqueFull_ && !p.source_;
    uint8_t buffer[3];
    for (int x = x0; x <= x1; ++x, ++shapes) {
      const int v = *shapes;
      // Same run handling as coverage, with shape 255 as full coverage.
      if (v == 255 && opaqueRuns) {
        int last = x;
        while (last < x1 && shapes[last - x + 1] == 255) ++last;
        opaqueSpan<M>(p, x, last);
        shapes += last - x;
        x = last;
        continue;
      }
      if (v) {
        const uint8_t* c = sourceColor(p, buffer);
        if (v == 255 && p.opaqueFull_) {
          writeOpaque<M>(p, c);
        } else {
          // As sourceAlpha(v / 255) of a shaped pipe.
          const double shape = v / 255.0;
          // alphaIn_ is alpha when a soft mask supplies the 0..255 scale, else alpha * 255, so
          // both forms give 0..255. Example: alpha 1 and shape 128 without mask give round(255 *
          // 128 / 255) = 128.
          const int aS = p.softMask_ ? roundAlpha(p.alphaIn_ * softMaskByte(p) * shape)
                                     : roundAlpha(p.alphaIn_ * shape);
          blendPixel<M, Plain>(p, c, aS);
        }
      }
      advance<M>(p);
    }
  }

  template <RasterColorMode M, bool Plain>
  static void selectBlend(PixelPipe& p) {
    // All four entry points get the same specialisation, so spans and single pixels composite
    // alike.
    p.shapeFn_ = &shaped<M, Plain>;
    p.spanFn_ = &span<M, Plain>;
    p.coverageFn_ = &coverage<M, Plain>;
    p.pixelFn_ = &pixel<M, Plain>;
  }

  template <RasterColorMode M>
  static void select(PixelPipe& p) {
    // Plain source over needs no blend function, group backdrop or
    // non-isolated correction, and not the opaque shortcut of composite().
    const bool plain = !p.blend_ && !p.group_ && p.nonIsolatedCount_ == 0 && !p.noTransparency_;
    if (plain) {
      selectBlend<M, true>(p);
    } else {
      selectBlend<M, false>(p);
    }
  }
};

// A soft mask that is not Mono8 is dropped. The painted box starts inverted (INT_MAX / INT_MIN),
// so it reads as empty until something is drawn.
PixelPipe::PixelPipe(const PipeSetup& setup)
    : bitmap_(setup.bitmap),
      screen_(setup.screen),
      source_(nullptr),
      blend_(setup.blend),
      mode_(setup.bitmap->mode()),
      usesShape_(setup.usesShape),
      softMask_(setup.softMask && setup.softMask->mode() == RasterColorMode::Mono8 ? setup.softMask
                                                                                   : nullptr),
      group_(setup.groupBackdrop),
      groupX_(setup.groupX),
      groupY_(setup.groupY),
      pxMin_(INT_MAX),
      pyMin_(INT_MAX),
      pxMax_(INT_MIN),
      pyMax_(INT_MIN) {
  // A static source is sampled once at (0, 0); only a per-pixel source is kept for colorAt.
  if (setup.source) {
    if (setup.source->isStatic()) {
      const RasterColor c = setup.source->colorAt(0, 0);
      std::memcpy(staticColor_, c.c, 3);
    } else {
      source_ = setup.source;
    }
  }
  // Alphas outside 0..1 (or NaN) would break the 8-bit arithmetic.
  double alpha = setup.alpha;
  // NaN becomes 1 and negatives become 0; values above 1 are then cut to 1.
  if (!(alpha >= 0)) alpha = std::isnan(alpha) ? 1.0 : 0.0;
  if (alpha > 1) alpha = 1;
  // Example: alpha 0.5 gives round(127.5) = 128.
  alphaByte_ = roundAlpha(alpha * 255);
  alphaIn_ = (!softMask_ && usesShape_) ? alpha * 255 : alpha;
  const double* gamma = coverageGamma();
  // One alpha per coverage count 0..16, so coverage spans without a soft mask need no floating
  // point per pixel.
  for (int n = 0; n <= 16; ++n) coverageAlpha_[n] = roundAlpha(alpha * 255 * gamma[n]);
  noTransparency_ = alpha == 1.0 && !softMask_ && !usesShape_ && !setup.inNonIsolatedGroup;
  // The non-isolated correction in composite runs over this many components; 0 turns it off.
  nonIsolatedCount_ = setup.nonIsolatedCompositing ? rasterComponentCount(mode_) : 0;
  opaqueFull_ = alpha == 1.0 && !softMask_ && !setup.inNonIsolatedGroup && !blend_ &&
                nonIsolatedCount_ == 0;
  switch (mode_) {
    case RasterColorMode::Mono1:
      Impl::select<RasterColorMode::Mono1>(*this);
      break;
    case RasterColorMode::Mono8:
      Impl::select<RasterColorMode::Mono8>(*this);
      break;
    case RasterColorMode::Rgb8:
      Impl::select<RasterColorMode::Rgb8>(*this);
      break;
    case RasterColorMode::Bgr8:
      Impl::select<RasterColorMode::Bgr8>(*this);
      break;
  }
}

void PixelPipe::moveTo(int x, int y) {
  x_ = x;
  y_ = y;
  // row(y) follows the signed stride, so bottom-up bitmaps need no special case.
  uint8_t* row = bitmap_->row(y);
  switch (mode_) {
    case RasterColorMode::Mono1:
      // Example: x = 10 gives byte 1 and mask 0x80 >> 2 = 0x20.
      dst_ = row + (x >> 3);
      mask_ = static_cast<uint8_t>(0x80 >> (x & 7));
      break;
    case RasterColorMode::Mono8:
      dst_ = row + x;
      break;
    case RasterColorMode::Rgb8:
    case RasterColorMode::Bgr8:
      dst_ = row + 3 * x;
      break;
  }
  alphaDst_ = bitmap_->alpha() ? bitmap_->alphaRow(y) + x : nullptr;
  if (softMask_) {
    // Rows outside the mask leave smask_ null, so softMaskByte returns 0 along the whole row.
    const bool rowInside = y >= 0 && y < softMask_->height();
    smask_ = rowInside ? softMask_->row(y) : nullptr;
    smaskEnd_ = softMask_->width();
  }
  if (group_ && group_->alpha()) {
    const int gy = y + groupY_;
    groupAlpha_ = (gy >= 0 && gy < group_->height()) ? group_->alphaRow(gy) : nullptr;
    groupEnd_ = group_->width();
  }
  if (screen_) {
    const int s = screen_->size();
    // The screen tiles the page: the threshold row and column are the position modulo the screen
    // size.
    int sy = y % s, sx = x % s;
    if (sy < 0) sy = -sy;
    if (sx < 0) sx = -sx;
    screenRow_ = screen_->row(sy);
    screenX_ = sx;
  }
}

// With a soft mask: alpha times the mask byte, times shape when shaped; without one: alpha * 255 *
// shape when shaped, else the precomputed byte.
int PixelPipe::sourceAlpha(double shape) const {
  if (softMask_) {
    const int sm = Impl::softMaskByte(*this);
    return usesShape_ ? roundAlpha(alphaIn_ * sm * shape) : roundAlpha(alphaIn_ * sm);
  }
  return usesShape_ ? roundAlpha(alphaIn_ * shape) : alphaByte_;
}

// The box grows even when the pixels end up drawn with alpha 0.
void PixelPipe::notePainted(int x0, int x1, int y) {
  pxMin_ = std::min(pxMin_, x0);
  pxMax_ = std::max(pxMax_, x1);
  pyMin_ = std::min(pyMin_, y);
  pyMax_ = std::max(pyMax_, y);
}

void PixelPipe::drawPixel() { drawPixel(1.0); }

void PixelPipe::drawPixel(double shape) {
  // The cursor must have been placed by moveTo; pixelFn_ advances it by one afterwards.
  notePainted(x_, x_, y_);
  uint8_t buffer[3];
  pixelFn_(*this, Impl::sourceColor(*this, buffer), sourceAlpha(shape));
}

void PixelPipe::drawPixelColor(const RasterColor& color, double shape) {
  notePainted(x_, x_, y_);
  pixelFn_(*this, color.c, sourceAlpha(shape));
}

void PixelPipe::skip(int n) {
  // moveTo recomputes every cursor, including the bit mask and screen position; n <= 0 does
  // nothing.
  if (n > 0) moveTo(x_ + n, y_);
}

void PixelPipe::drawSpan(int x0, int x1, int y) {
  // An empty range draws and charges nothing.
  if (x0 > x1) return;
  if (!chargeWork(x1 - x0 + 1)) return;  // pixels of the page's work budget
  moveTo(x0, y);
  notePainted(x0, x1, y);
  spanFn_(*this, x0, x1);
}

// Zero counts at both ends are trimmed first, so only touched pixels are charged and enter the
// painted box; an all-zero span returns early.
void PixelPipe::drawCoverageSpan(int x0, int x1, int y, const uint8_t* counts) {
  while (x0 <= x1 && counts[0] == 0) ++x0, ++counts;
  while (x1 >= x0 && counts[x1 - x0] == 0) --x1;
  if (x0 > x1) return;
  if (!chargeWork(x1 - x0 + 1)) return;  // pixels of the page's work budget
  moveTo(x0, y);
  notePainted(x0, x1, y);
  coverageFn_(*this, x0, x1, counts);
}

// Trims zero shapes at both ends, like drawCoverageSpan.
void PixelPipe::drawShapeSpan(int x0, int x1, int y, const uint8_t* shapes) {
  while (x0 <= x1 && shapes[0] == 0) ++x0, ++shapes;
  while (x1 >= x0 && shapes[x1 - x0] == 0) --x1;
  if (x0 > x1) return;
  if (!chargeWork(x1 - x0 + 1)) return;  // pixels of the page's work budget
  moveTo(x0, y);
  notePainted(x0, x1, y);
  shapeFn_(*this, x0, x1, shapes);
}
