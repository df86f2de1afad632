// Portable anymap (Netpbm): binary P4 (bitmap, 1 = black), P5 (gray) or P6
// (color). The format has no resolution field.
#include <cstring>
#include <string>
#include <vector>

#include "frontend/image/byte_sink.h"
#include "frontend/image/image_encoders.h"
#include "frontend/image/row_conversion.h"

// The header is P4 for 1-bit images, P5 for images whose sample layout is Gray (so an 8-bit image
// with the gray palette) and P6 otherwise. Only P5 and P6 carry the maxval line, because P4 has
// none.
bool encodePnm(const KitImage& image, FILE* file) {
  const int32_t w = image.width(), h = image.height();
  const bool bitmap = image.bitsPerPixel() == 1;
  const bool gray = sampleLayoutOf(image) == SampleLayout::Gray;
  std::string header = bitmap ? "P4\n" : (gray ? "P5\n" : "P6\n");
  header += std::to_string(w) + " " + std::to_string(h) + "\n";
  if (!bitmap) header += "255\n";

  ByteSink out(file);
  out.bytes(header.data(), header.size());
  if (bitmap) {
    const size_t n = image.rowBytes();
    // The header has already gone to the sink when a zero row size makes this return false.
    if (n == 0) return false;
    const int used = w & 7;
    // Keeps only the real pixels of the last byte. For example, w = 10 gives used = 2 and a mask
    // of 0xff << 6 = 0xc0. A width that is a multiple of 8 keeps the whole byte.
    const uint8_t lastMask = used ? static_cast<uint8_t>(0xff << (8 - used)) : 0xff;
    std::vector<uint8_t> row(n);
    for (int32_t y = 0; y < h && out.ok(); ++y) {
      const uint8_t* p = image.row(y);
      // KitImage bits are set for white, while P4 wants 1 for black. Inverting also turns any pad
      // bits to 1, which is why the last byte is masked afterwards.
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~p[i]);
      row[n - 1] &= lastMask;
      out.bytes(row.data(), n);
    }
  } else {
    // One byte per pixel for P5 and three bytes per pixel for P6.
    std::vector<uint8_t> row(static_cast<size_t>(w) * (gray ? 1 : 3));
    for (int32_t y = 0; y < h && out.ok(); ++y) {
      if (gray) {
        rowToGray(image, y, row.data());
      } else {
        rowToRgb(image, y, row.data());
      }
      out.bytes(row.data(), row.size());
    }
  }
  return out.ok();
}
