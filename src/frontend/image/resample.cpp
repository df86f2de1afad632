#include "frontend/image/resample.h"

#include <cstring>
#include <vector>

#include "frontend/image/row_conversion.h"

bool resampleNearest(KitImage& image, int32_t newWidth, int32_t newHeight) {
  if (!image.isValid()) return false;
  const int32_t w = image.width(), h = image.height();
  const int bpp = image.bitsPerPixel();
  KitImage out;
  if (!out.allocate(newWidth, newHeight, bpp)) return false;
  out.setPalette(image.palette());

  std::vector<int32_t> srcX(static_cast<size_t>(newWidth));
  for (int32_t x = 0; x < newWidth; ++x) {
    srcX[x] = static_cast<int32_t>(int64_t{x} * w / newWidth);
  }
  // The source row is chosen counting from the bottom (row h - 1 is the
  // bottom row of a top-down image), which decides the rounding direction.
  for (int32_t y = 0; y < newHeight; ++y) {
    int64_t fromBottom = int64_t{newHeight - 1 - y} * h / newHeight;
    const int32_t sy = h - 1 - static_cast<int32_t>(fromBottom);
    const uint8_t* src = image.row(sy);
    uint8_t* dst = out.row(y);
    if (y > 0 && sy == h - 1 - static_cast<int32_t>(int64_t{newHeight - y} * h / newHeight)) {
      std::memcpy(dst, out.row(y - 1), out.rowBytes());  // same source row as the previous one
      continue;
    }
    switch (bpp) {
      case 1:
        packBits(dst, newWidth, [&](int32_t x) { return bitPixel(src, srcX[x]) != 0; });
        break;
      case 8:
        for (int32_t x = 0; x < newWidth; ++x) dst[x] = src[srcX[x]];
        break;
      default:
        for (int32_t x = 0; x < newWidth; ++x) {
          const uint8_t* p = src + 3 * static_cast<size_t>(srcX[x]);
          dst[3 * x] = p[0];
          dst[3 * x + 1] = p[1];
          dst[3 * x + 2] = p[2];
        }
        break;
    }
  }
  image.swapPixels(out);
  return true;
}
