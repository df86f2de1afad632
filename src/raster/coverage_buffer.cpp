/*
 * Holds the four subpixel rows of one page row in a Mono1 bitmap and counts the set subpixels of
 * each page pixel. setBits records the bytes it touches in a dirty range, so clear zeroes only
 * those bytes. The sums of count and counts index coverageGamma.
 */
#include "raster/coverage_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/gmem.h"
#include "util/limits.h"

namespace {

struct GammaTable {
  double v[17];
  GammaTable() {
    // n * 0.0625 is n / 16, so n = 8 gives 0.5^1.5 ≈ 0.354 and n = 16 gives 1.
    for (int n = 0; n <= 16; ++n) v[n] = std::pow(n * 0.0625, 1.5);
  }
};

// Bits set in each nibble value.
constexpr uint8_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

}  // namespace

const double* coverageGamma() {
  static const GammaTable table;
  return table.v;
}

namespace {

// The page width, once it is known that 4 x width subpixels fit in int.
int checkedPageWidth(int pageWidth) {
  if (pageWidth > limits::kMaxRasterExtent) throw GMemException();
  // Widths below 1 become 1, so the bitmap is never zero wide.
  return pageWidth < 1 ? 1 : pageWidth;
}

}  // namespace

// pageWidth_ is declared before bits_, so it is already checked when it sizes the bitmap.
CoverageBuffer::CoverageBuffer(int pageWidth)
    : pageWidth_(checkedPageWidth(pageWidth)),
      bits_(4 * pageWidth_, 4, 1, RasterColorMode::Mono1, false, true),
      dirtyLo_(0),
      dirtyHi_(0) {}

void CoverageBuffer::markDirty(int byte0, int byte1) {
  // An empty range is replaced rather than merged, so the initial [0, 0) does not stretch the
  // range down to byte 0.
  if (dirtyLo_ >= dirtyHi_) {
    dirtyLo_ = byte0;
    dirtyHi_ = byte1;
  } else {
    dirtyLo_ = std::min(dirtyLo_, byte0);
    dirtyHi_ = std::max(dirtyHi_, byte1);
  }
}

void CoverageBuffer::clear() {
  if (dirtyLo_ < dirtyHi_) {
    for (int i = 0; i < 4; ++i) std::memset(row(i) + dirtyLo_, 0, dirtyHi_ - dirtyLo_);
  }
  dirtyLo_ = dirtyHi_ = 0;
}

void CoverageBuffer::fill() {
  const int bytes = bits_.bytesPerRow();
  for (int i = 0; i < 4; ++i) std::memset(row(i), 0xff, bytes);
  dirtyLo_ = 0;
  // The whole row is marked dirty, so the next clear zeroes all of it.
  dirtyHi_ = bytes;
}

void CoverageBuffer::setBits(int i, int x0, int x1) {
  uint8_t* p = row(i);
  const int b0 = x0 >> 3, b1 = x1 >> 3;
  markDirty(b0, b1 + 1);
  // Bits are MSB-first. For x0 = 3 and x1 = 10, m0 = 0x1f covers bits 3..7 of byte 0, and m1 =
  // 0xe0 covers bits 8..10 in byte 1.
  const uint8_t m0 = 0xff >> (x0 & 7);
  const uint8_t m1 = static_cast<uint8_t>(0xff00 >> ((x1 & 7) + 1));
  if (b0 == b1) {
    p[b0] |= m0 & m1;
    return;
  }
  p[b0] |= m0;
  if (b1 > b0 + 1) std::memset(p + b0 + 1, 0xff, b1 - b0 - 1);
  p[b1] |= m1;
}

void CoverageBuffer::clearBits(int i, int x0, int x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, bitWidth());
  // Clearing only removes bits, so the dirty range is left as it is.
  if (x0 >= x1) return;
  uint8_t* p = row(i);
  const int last = x1 - 1;
  const int b0 = x0 >> 3, b1 = last >> 3;
  const uint8_t m0 = 0xff >> (x0 & 7);
  const uint8_t m1 = static_cast<uint8_t>(0xff00 >> ((last & 7) + 1));
  if (b0 == b1) {
    p[b0] &= ~(m0 & m1);
    return;
  }
  p[b0] &= ~m0;
  if (b1 > b0 + 1) std::memset(p + b0 + 1, 0, b1 - b0 - 1);
  p[b1] &= ~m1;
}

void CoverageBuffer::clearBitsAllRows(int x0, int x1) {
  for (int i = 0; i < 4; ++i) clearBits(i, x0, x1);
}

int CoverageBuffer::count(int x) const {
  // Even x reads the high nibble and odd x the low one. For example, x = 5 reads the low nibble of
  // byte 2.
  const int shift = (x & 1) ? 0 : 4;
  const int b = x >> 1;
  int n = 0;
  for (int i = 0; i < 4; ++i) n += kNibbleBits[(row(i)[b] >> shift) & 0x0f];
  return n;
}

void CoverageBuffer::counts(int x0, int x1, uint8_t* out) const {
  const uint8_t* r0 = row(0);
  const uint8_t* r1 = row(1);
  const uint8_t* r2 = row(2);
  const uint8_t* r3 = row(3);
  // out must hold x1 - x0 + 1 entries.
  for (int x = x0; x <= x1; ++x) {
    const int b = x >> 1;
    const int shift = (x & 1) ? 0 : 4;
    *out++ = kNibbleBits[(r0[b] >> shift) & 0xf] + kNibbleBits[(r1[b] >> shift) & 0xf] +
             kNibbleBits[(r2[b] >> shift) & 0xf] + kNibbleBits[(r3[b] >> shift) & 0xf];
  }
}
