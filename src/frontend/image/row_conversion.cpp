/*
 * Turns one row of a 1-, 8- or 24-bit KitImage into the bytes an encoder writes: gray bytes,
 * red-green-blue bytes, or a packed 1-bit row. sampleLayoutOf makes the gray-or-RGB choice that
 * the encoders then follow with rowToGray or rowToRgb. Each converter writes into a buffer the
 * caller sizes for the row.
 */
#include "frontend/image/row_conversion.h"

#include <cstring>

SampleLayout sampleLayoutOf(const KitImage& image) {
  if (image.bitsPerPixel() == 1) return SampleLayout::Gray;
  if (image.bitsPerPixel() == 8 && image.hasGrayPalette()) return SampleLayout::Gray;
  return SampleLayout::Rgb;
}

void rowToGray(const KitImage& image, int32_t y, uint8_t* out) {
  const uint8_t* p = image.row(y);
  const int32_t w = image.width();
  if (image.bitsPerPixel() == 1) {
    // A set bit (white) becomes 255 and a clear bit becomes 0.
    for (int32_t x = 0; x < w; ++x) out[x] = bitPixel(p, x) ? 255 : 0;
  } else {
    std::memcpy(out, p, static_cast<size_t>(w));
  }
}

void rowToRgb(const KitImage& image, int32_t y, uint8_t* out) {
  const uint8_t* p = image.row(y);
  const int32_t w = image.width();
  if (image.bitsPerPixel() == 24) {
    for (int32_t x = 0; x < w; ++x, p += 3, out += 3) {
      // A 24-bit pixel is stored with its bytes in the reverse order. Swapping bytes 0 and 2
      // produces red, green, blue.
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
    }
    return;
  }
  const auto& pal = image.palette();
  // The index reader is passed in, so the 1-bit and 8-bit cases share the palette lookup.
  auto expand = [&](auto indexAt) {
    for (int32_t x = 0; x < w; ++x, out += 3) {
      const KitColor& c = pal[indexAt(x)];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
    }
  };
  if (image.bitsPerPixel() == 1) {
    expand([p](int32_t x) { return bitPixel(p, x); });
  } else {
    expand([p](int32_t x) { return p[x]; });
  }
}

void rowToBilevel(const KitImage& image, int32_t y, uint8_t* out) {
  const int32_t w = image.width();
  if (image.bitsPerPixel() == 1) {
    // The packed row is copied as stored, pad bits included.
    std::memcpy(out, image.row(y), image.rowBytes());
    return;
  }
  const uint8_t* p = image.row(y);
  if (image.bitsPerPixel() == 8) {
    bool whiteIndex[256];
    const auto& pal = image.palette();
    // Builds a lookup over all 256 palette entries so that each pixel costs a single read. For
    // example, (128, 128, 127) sums to 383 and counts as white.
    for (int i = 0; i < 256; ++i) whiteIndex[i] = pal[i].r + pal[i].g + pal[i].b >= kWhiteSumMin;
    packBits(out, w, [&](int32_t x) { return whiteIndex[p[x]]; });
  } else {
    packBits(out, w, [p](int32_t x) {
      const uint8_t* q = p + 3 * x;
      return q[0] + q[1] + q[2] >= kWhiteSumMin;
    });
  }
}
