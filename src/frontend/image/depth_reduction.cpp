/*
 * Converts an 8- or 24-bit KitImage to 1 bit (black and white) or to 8 bits with the standard
 * palette, optionally diffusing error. RowLoader turns each source row into int working values,
 * one gray channel or r, g, b. quantiseRow picks each output pixel and, with dither on, hands the
 * error to spreadError, which adds it to later pixels of the current working row and to the next
 * one. reduceRows keeps two working rows and visits rows from the bottom of the page upwards.
 * reduceBitDepth chooses the channel count from the source palette, fills a fresh image, and swaps
 * it into the caller's image only after every step succeeded.
 */
#include "frontend/image/depth_reduction.h"

#include <algorithm>
#include <new>

#include "frontend/image/row_conversion.h"
#include "frontend/image/standard_palette.h"

namespace {

// Diffused values are kept in 0..255, so every later error also stays within -255..255.
inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Source rows as working values: 1 channel (gray) or 3 channels (r, g, b).
class RowLoader {
 public:
  RowLoader(const KitImage& image, int channels) : image_(image), channels_(channels) {
    const auto& pal = image.palette();
    if (image.bitsPerPixel() == 8) {
      // Only 8-bit sources are indexed here; reduceBitDepth refuses a target that is not below the
      // depth, so sources are always 8 or 24 bits. The fixed 256-entry copy lets load index it
      // directly by pixel byte.
      for (int i = 0; i < 256; ++i) paletteRgb_[i] = pal[i];
    }
  }

  void load(int32_t y, int* out) const {
    const uint8_t* p = image_.row(y);
    const int32_t w = image_.width();
    if (image_.bitsPerPixel() == 24) {
      for (int32_t x = 0; x < w; ++x, p += 3, out += 3) {
        // Stored 24-bit pixels are B, G, R; the working order is r, g, b.
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
      }
    } else if (channels_ == 1) {  // 8-bit gray palette: the index is the gray level
      for (int32_t x = 0; x < w; ++x) out[x] = p[x];
    } else {
      for (int32_t x = 0; x < w; ++x, out += 3) {
        const KitColor& c = paletteRgb_[p[x]];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
      }
    }
  }

 private:
  const KitImage& image_;
  int channels_;
  KitColor paletteRgb_[256];
};

// Spreads err over the neighbours of x in channel c (channels C).
template <int C>
inline void spreadError(int* cur, int* next, int32_t x, int32_t w, int c, int err) {
  // Each share truncates toward zero, so negative errors spread like positive ones. For err 100
  // the shares are 43 to the right, then 12, 25 and 6 below, 86 in all; the rest is dropped.
  if (x + 1 < w) cur[(x + 1) * C + c] = clampByte(cur[(x + 1) * C + c] + err * 7 / 16);
  // next is null on the last row visited (the top of the page) and whenever dither is off, so no
  // error goes downwards then.
  if (next) {
    if (x > 0) next[(x - 1) * C + c] = clampByte(next[(x - 1) * C + c] + err * 2 / 16);
    next[x * C + c] = clampByte(next[x * C + c] + err * 4 / 16);
    if (x + 1 < w) next[(x + 1) * C + c] = clampByte(next[(x + 1) * C + c] + err / 16);
  }
}

// Quantises one working row into an output row. C channels; Target 1 or 8.
template <int C, int Target, bool Dither>
void quantiseRow(int* cur, int* next, int32_t w, uint8_t* out, const std::vector<KitColor>& pal) {
  if constexpr (Target == 1) {
    // Each decision sees the error spread by the pixels before it.
    packBits(out, w, [&](int32_t x) {
      bool white;
      if constexpr (C == 1) {
        white = cur[x] >= kWhiteGrayMin;
      } else {
        white = cur[3 * x] + cur[3 * x + 1] + cur[3 * x + 2] >= kWhiteSumMin;
      }
      if constexpr (Dither) {
        int level = white ? 255 : 0;
        for (int c = 0; c < C; ++c) {
          // The error is measured against 0 or 255 in every channel. For example, gray 200 chosen
          // white gives err -55, which darkens the pixels still to come.
          int err = cur[x * C + c] - level;
          if (err) spreadError<C>(cur, next, x, w, c, err);
        }
      }
      return white;
    });
  } else {
    static_assert(C == 3, "8-bit target only from color");
    for (int32_t x = 0; x < w; ++x) {
      int r = cur[3 * x], g = cur[3 * x + 1], b = cur[3 * x + 2];
      // pal is the standard palette here, so the error is measured against the actual color of the
      // chosen entry.
      uint8_t index = nearestStandardIndex(r, g, b);
      out[x] = index;
      if constexpr (Dither) {
        const KitColor& e = pal[index];
        if (int err = r - e.r) spreadError<3>(cur, next, x, w, 0, err);
        if (int err = g - e.g) spreadError<3>(cur, next, x, w, 1, err);
        if (int err = b - e.b) spreadError<3>(cur, next, x, w, 2, err);
      }
    }
  }
}

template <int C, int Target, bool Dither>
bool reduceRows(const KitImage& src, KitImage& dst, const std::vector<KitColor>& pal) {
  const int32_t w = src.width(), h = src.height();
  size_t n = static_cast<size_t>(w) * C;
  // Two working rows of w * C ints. nothrow turns an allocation failure into a false return
  // instead of an exception.
  std::unique_ptr<int[]> bufA(new (std::nothrow) int[n]);
  std::unique_ptr<int[]> bufB(new (std::nothrow) int[n]);
  if (!bufA || !bufB) return false;
  RowLoader loader(src, C);
  int* cur = bufA.get();
  int* next = bufB.get();
  // The bottom row is loaded before the loop; each iteration then loads the row above it into
  // next.
  loader.load(h - 1, cur);
  // The bottom row is visited first; "next" is the row above it.
  for (int32_t y = h - 1; y >= 0; --y) {
    int* nextRow = nullptr;
    if (Dither && y > 0) {
      loader.load(y - 1, next);
      nextRow = next;
    }
    quantiseRow<C, Target, Dither>(cur, nextRow, w, dst.row(y), pal);
    if (y > 0) {
      if (Dither) {
        // After the swap, the row above, which already holds the error spread into it, becomes the
        // current row. Without dither there is no carried error, so the row is simply loaded
        // again.
        std::swap(cur, next);
      } else {
        loader.load(y - 1, cur);
      }
    }
  }
  return true;
}

template <int C, int Target>
bool reduceRows(const KitImage& src, KitImage& dst, const std::vector<KitColor>& pal, bool dither) {
  return dither ? reduceRows<C, Target, true>(src, dst, pal)
                : reduceRows<C, Target, false>(src, dst, pal);
}

}  // namespace

bool reduceBitDepth(KitImage& image, int targetBits, bool dither) {
  // The image is left unchanged by every refusal below, because pixels are only exchanged at the
  // end.
  if (!image.isValid() || (targetBits != 1 && targetBits != 8) ||
      targetBits >= image.bitsPerPixel()) {
    return false;
  }
  KitImage out;
  if (!out.allocate(image.width(), image.height(), targetBits)) return false;
  // For a 1-bit target, the black and white palette that allocate gave out serves as the
  // reference. The 8-bit standard palette is installed only after the rows succeed.
  const std::vector<KitColor>& pal = targetBits == 8 ? standardPalette() : out.palette();
  bool ok;
  if (targetBits == 8) {
    ok = reduceRows<3, 8>(image, out, pal, dither);
  } else if (image.hasGrayPalette()) {
    ok = reduceRows<1, 1>(image, out, pal, dither);
  } else {
    ok = reduceRows<3, 1>(image, out, pal, dither);
  }
  if (!ok) return false;
  if (targetBits == 8) out.setPalette(standardPalette());
  // swapPixels exchanges both pixels and palette, so out now holds the old image and is discarded.
  image.swapPixels(out);
  return true;
}
