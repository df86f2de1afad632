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
    for (int32_t x = 0; x < w; ++x) out[x] = ((p[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
  } else {
    std::memcpy(out, p, static_cast<size_t>(w));
  }
}

void rowToRgb(const KitImage& image, int32_t y, uint8_t* out) {
  const uint8_t* p = image.row(y);
  const int32_t w = image.width();
  if (image.bitsPerPixel() == 24) {
    for (int32_t x = 0; x < w; ++x, p += 3, out += 3) {
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
    }
    return;
  }
  const auto& pal = image.palette();
  for (int32_t x = 0; x < w; ++x, out += 3) {
    unsigned index = image.bitsPerPixel() == 1 ? (p[x >> 3] >> (7 - (x & 7))) & 1 : p[x];
    out[0] = pal[index].r;
    out[1] = pal[index].g;
    out[2] = pal[index].b;
  }
}

void rowToBilevel(const KitImage& image, int32_t y, uint8_t* out) {
  const int32_t w = image.width();
  if (image.bitsPerPixel() == 1) {
    std::memcpy(out, image.row(y), image.rowBytes());
    return;
  }
  const uint8_t* p = image.row(y);
  bool whiteIndex[256] = {};
  if (image.bitsPerPixel() == 8) {
    const auto& pal = image.palette();
    for (int i = 0; i < 256; ++i) whiteIndex[i] = pal[i].r + pal[i].g + pal[i].b >= 383;
  }
  std::memset(out, 0, (static_cast<size_t>(w) + 7) / 8);
  for (int32_t x = 0; x < w; ++x) {
    bool white = image.bitsPerPixel() == 8 ? whiteIndex[p[x]]
                                           : p[3 * x] + p[3 * x + 1] + p[3 * x + 2] >= 383;
    if (white) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
}
