/*
 * Finds the smallest box that holds every non-white pixel of a KitImage and crops the image to it.
 * A WhiteScanner is built once per image and scans a row byte by byte, from the left for the first
 * non-white pixel or from the right for the last. findTrimBox first moves the top and bottom past
 * all-white rows, then widens left and right over the rows that remain. trimWhiteMargins crops
 * only when that box is smaller than the image.
 */
#include "frontend/image/trim.h"

namespace {

// Column scans over one row; -1 when the row is all white.
class WhiteScanner {
 public:
  explicit WhiteScanner(const KitImage& image)
      : bpp_(image.bitsPerPixel()), width_(image.width()), bytes_(image.rowBytes()) {
    // Pad bits of a 1-bit row count as white.
    int used = width_ & 7;
    // For example, width 10 gives used = 2 and padBits = 0xff >> 2 = 0x3f. ORed into the last
    // byte, this makes its six pad bits read as white.
    padBits_ = (bpp_ == 1 && used) ? static_cast<uint8_t>(0xff >> used) : 0;
  }

  int32_t firstNonWhite(const uint8_t* row) const {
    for (size_t i = 0; i < bytes_; ++i) {
      uint8_t b = byteAt(row, i);
      // At 24 bits a byte below 0xff can be any of a pixel's three bytes, and column divides by 3
      // to find the pixel.
      if (b != 0xff) return column(i, b, true);
    }
    return -1;
  }

  int32_t lastNonWhite(const uint8_t* row) const {
    for (size_t i = bytes_; i-- > 0;) {
      uint8_t b = byteAt(row, i);
      if (b != 0xff) return column(i, b, false);
    }
    return -1;
  }

 private:
  uint8_t byteAt(const uint8_t* row, size_t i) const {
    return i + 1 == bytes_ ? static_cast<uint8_t>(row[i] | padBits_) : row[i];
  }
  // Column of the first (or last) non-white pixel in byte i, whose value b
  // is not 0xff.
  int32_t column(size_t i, uint8_t b, bool first) const {
    switch (bpp_) {
      case 1: {
        unsigned black = static_cast<uint8_t>(~b);  // set bits: non-white pixels
        // The inverted byte sits in the low 8 bits of a 32-bit value, so clz counts 24 extra
        // zeros. For example, b = 0xef gives black = 0x10, where clz is 27, so bit 3. ctz is 4, so
        // 7 - 4 = 3.
        int bit = first ? __builtin_clz(black) - 24 : 7 - __builtin_ctz(black);
        return static_cast<int32_t>(i * 8) + bit;
      }
      case 8: return static_cast<int32_t>(i);
      default: return static_cast<int32_t>(i / 3);
    }
  }

  int bpp_;
  int32_t width_;
  size_t bytes_;
  uint8_t padBits_;
};

}  // namespace

TrimBox findTrimBox(const KitImage& image) {
  TrimBox box;
  if (!image.isValid()) return box;
  WhiteScanner scan(image);
  const int32_t h = image.height();
  int32_t top = 0;
  while (top < h && scan.firstNonWhite(image.row(top)) < 0) ++top;
  // An entirely white image returns the default box, which is empty.
  if (top == h) return box;  // entirely white
  int32_t bottom = h - 1;
  while (bottom > top && scan.firstNonWhite(image.row(bottom)) < 0) --bottom;
  // left starts at the widest value and right at the narrowest, and each row narrows them. The top
  // row is non-white, so both are always set at least once.
  int32_t left = image.width() - 1, right = 0;
  for (int32_t y = top; y <= bottom; ++y) {
    const uint8_t* row = image.row(y);
    int32_t first = scan.firstNonWhite(row);
    if (first < 0) continue;
    if (first < left) left = first;
    int32_t last = scan.lastNonWhite(row);
    if (last > right) right = last;
  }
  box.left = left;
  box.top = top;
  box.right = right;
  box.bottom = bottom;
  box.empty = false;
  return box;
}

bool trimWhiteMargins(KitImage& image) {
  TrimBox box = findTrimBox(image);
  // An invalid image also gets an empty box and is left untouched with true.
  if (box.empty) return true;
  if (box.left == 0 && box.top == 0 && box.right == image.width() - 1 &&
      box.bottom == image.height() - 1) {
    return true;
  }
  return image.crop(box.left, box.top, box.right, box.bottom);
}
