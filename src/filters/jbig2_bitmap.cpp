/*
 * Sizes, creates, fills, grows and combines packed bilevel bitmaps. combine() picks a per-byte
 * operator and passes it to combineRows, which clips the source rectangle to the destination. Row
 * by row, it then merges source bits, shifted onto the destination's byte grid, under a mask that
 * keeps the operator off columns outside the clipped range. sizeAllowed() decides both whether
 * construction gets pixels and whether growth is accepted.
 */
#include "filters/jbig2_bitmap.h"

#include <algorithm>
#include <cstring>

#include "util/limits.h"

namespace {

// The 8 source pixels from pixel `first` on (first > -8); bits of pixels
// past the row's end are garbage and must be masked by the caller (the
// spare byte keeps the read inside the block).
inline uint8_t sourceByte(const uint8_t* s, int64_t first) {
  // A negative first means the source starts inside this byte: with x = 3, first = -3, and s[0] >>
  // 3 puts source pixel 0 under destination bit 3.
  if (first < 0) return static_cast<uint8_t>(s[0] >> -first);
  const int64_t i = first >> 3;
  const int sh = static_cast<int>(first & 7);
  if (sh == 0) return s[i];
  // Otherwise two source bytes are spliced: first = 10 gives i = 1 and sh = 2, so the low six bits
  // of s[1] are followed by the top two bits of s[2].
  return static_cast<uint8_t>(s[i] << sh | s[i + 1] >> (8 - sh));
}

template <typename Op>
void combineRows(const Jbig2Bitmap& src, Jbig2Bitmap* dst, int64_t x, int64_t y, Op op) {
  const int64_t y0 = std::max<int64_t>(y, 0);
  const int64_t y1 = std::min<int64_t>(y + src.height(), dst->height());
  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t x1 = std::min<int64_t>(x + src.width(), dst->width());
  if (y0 >= y1 || x0 >= x1) return;
  const int64_t firstByte = x0 >> 3;
  const int64_t lastByte = (x1 - 1) >> 3;
  // The masks limit the operator to the clipped columns: x0 = 3 gives headMask 0x1F (pixels 3-7),
  // and x1 = 11 gives tailMask 0xE0 (pixels 8-10 of the second byte).
  const uint8_t headMask = static_cast<uint8_t>(0xFF >> (x0 & 7));
  const uint8_t tailMask = static_cast<uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
  // The source pixel under the first destination byte's first bit; past
  // the first byte the source bytes are read at a fixed shift.
  const int64_t first = 8 * firstByte - x;
  // Each destination byte b after the first starts at source pixel 8b - x, whose offset inside a
  // source byte is (-x) & 7 for every such b.
  const int sh = static_cast<int>((-x) & 7);
  for (int64_t dy = y0; dy < y1; ++dy) {
    const uint8_t* s = src.row(static_cast<int32_t>(dy - y));
    uint8_t* d = dst->row(static_cast<int32_t>(dy));
    // When the clipped span lies within one destination byte, both masks apply to that byte at
    // once.
    if (firstByte == lastByte) {
      d[firstByte] = op(d[firstByte], sourceByte(s, first), static_cast<uint8_t>(headMask & tailMask));
      continue;
    }
    d[firstByte] = op(d[firstByte], sourceByte(s, first), headMask);
    const uint8_t* sp = s + ((first + 8) >> 3);
    int64_t b = firstByte + 1;
    if (sh == 0) {
      for (; b < lastByte; ++b, ++sp) d[b] = op(d[b], sp[0], 0xFF);
    } else {
      for (; b < lastByte; ++b, ++sp)
        d[b] = op(d[b], static_cast<uint8_t>(sp[0] << sh | sp[1] >> (8 - sh)), 0xFF);
    }
    // The last byte is read from its own start and masked by tailMask, so destination pixels past
    // x1 keep their values.
    d[lastByte] = op(d[lastByte], sourceByte(s, 8 * lastByte - x), tailMask);
  }
}

}  // namespace

bool Jbig2Bitmap::sizeAllowed(int64_t width, int64_t height) {
  // The width bound keeps width + 7 within int32, so the stride fits; dividing the byte limit by
  // the stride, rather than multiplying, keeps the product from overflowing.
  if (width <= 0 || height <= 0 || width > INT32_MAX - 7 || height > INT32_MAX) return false;
  const int64_t stride = (width + 7) / 8;
  return height <= limits::kMaxJbig2BitmapBytes / stride;
}

Jbig2Bitmap::Jbig2Bitmap(int64_t width, int64_t height) {
  if (!sizeAllowed(width, height)) return;
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(height);
  stride_ = static_cast<int32_t>((width + 7) / 8);
  data_.assign(static_cast<size_t>(stride_) * height_ + 1, 0);
}

void Jbig2Bitmap::fill(bool black) {
  if (hasPixels()) std::memset(data_.data(), black ? 0xFF : 0x00, static_cast<size_t>(byteCount()));
}

bool Jbig2Bitmap::grow(int64_t newHeight, bool black) {
  // An empty bitmap reports false; one already at least newHeight rows tall reports true and is
  // left as it is.
  if (!hasPixels() || newHeight <= height_) return hasPixels();
  if (!sizeAllowed(width_, newHeight)) return false;
  const size_t oldBytes = static_cast<size_t>(byteCount());
  data_.resize(static_cast<size_t>(stride_) * static_cast<size_t>(newHeight) + 1, 0);
  std::memset(data_.data() + oldBytes, black ? 0xFF : 0x00, data_.size() - 1 - oldBytes);
  // The memset covers only the added rows, and the byte after the new last row is kept 0.
  data_.back() = 0;
  height_ = static_cast<int32_t>(newHeight);
  return true;
}

void Jbig2Bitmap::combine(const Jbig2Bitmap& src, int64_t x, int64_t y, Jbig2Combine op) {
  if (!hasPixels() || !src.hasPixels()) return;
  switch (op) {
    case Jbig2Combine::Or:
      combineRows(src, this, x, y, [](uint8_t d, uint8_t s, uint8_t m) { return static_cast<uint8_t>(d | (s & m)); });
      break;
    case Jbig2Combine::And:
      // Outside the mask every operator leaves d unchanged; And gets this by OR-ing ~m into the
      // source byte.
      combineRows(src, this, x, y,
                  [](uint8_t d, uint8_t s, uint8_t m) { return static_cast<uint8_t>(d & (s | ~m)); });
      break;
    case Jbig2Combine::Xor:
      combineRows(src, this, x, y, [](uint8_t d, uint8_t s, uint8_t m) { return static_cast<uint8_t>(d ^ (s & m)); });
      break;
    case Jbig2Combine::Xnor:
      // d ^ ~s is the bitwise XNOR of d and s.
      combineRows(src, this, x, y,
                  [](uint8_t d, uint8_t s, uint8_t m) { return static_cast<uint8_t>(d ^ (~s & m)); });
      break;
    case Jbig2Combine::Replace:
      combineRows(src, this, x, y,
                  [](uint8_t d, uint8_t s, uint8_t m) { return static_cast<uint8_t>((d & ~m) | (s & m)); });
      break;
  }
}
