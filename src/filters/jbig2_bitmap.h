// Jbig2Bitmap: a bilevel bitmap of the JBIG2 decoder, packed 8 pixels per
// byte, most significant bit first, 1 = black, rows padded to whole bytes,
// with one spare byte after the last row.
//
// A bitmap has pixels only when its size is sane (width and height > 0,
// and at most limits::kMaxJbig2BitmapBytes bytes); otherwise it is empty
// (hasPixels() false) and every operation on it does nothing. Pixel reads
// outside the bitmap are 0.
#pragma once

#include <cstdint>

#include "pdf/object/checked_allocator.h"

// T.88 7.4.8 / 7.4.6.4 combination operators.
enum class Jbig2Combine : int { Or = 0, And = 1, Xor = 2, Xnor = 3, Replace = 4 };

class Jbig2Bitmap {
public:
  Jbig2Bitmap() = default;
  // A bitmap of w x h pixels, all 0 (white).
  Jbig2Bitmap(int64_t width, int64_t height);

  // Whether a bitmap of this size gets pixels.
  static bool sizeAllowed(int64_t width, int64_t height);

  bool hasPixels() const { return !data_.empty(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  uint8_t* row(int32_t y) { return data_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* row(int32_t y) const { return data_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* data() { return data_.data(); }
  const uint8_t* data() const { return data_.data(); }
  int64_t byteCount() const { return static_cast<int64_t>(stride_) * height_; }

  int pixel(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return (row(static_cast<int32_t>(y))[x >> 3] >> (7 - (x & 7))) & 1;
  }
  // Every byte of the rows set to 0x00 (white) or 0xFF (black).
  void fill(bool black);
  // Adds rows at the bottom, filled with the given pixel value; the size
  // limits apply as at creation (false and unchanged when exceeded).
  bool grow(int64_t newHeight, bool black);
  // Combines src into this bitmap with its top left corner at (x, y);
  // parts outside are clipped.
  void combine(const Jbig2Bitmap& src, int64_t x, int64_t y, Jbig2Combine op);

private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  CheckedVector<uint8_t> data_;
};
