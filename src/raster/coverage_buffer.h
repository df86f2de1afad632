// The 4x4 supersampling buffer of anti-aliased drawing: 4 rows of 1-bit
// subpixels, 4 * page width columns, one row per subrow of the current page
// row. Page pixel x owns bits 4x .. 4x + 3 of each row (the high nibble of
// byte x / 2 for even x, the low nibble for odd x); its coverage count is
// the number of set bits among those 16 (0..16), and its shape is
// coverageGamma()[count].
#pragma once

#include <cstdint>

#include "raster/raster_bitmap.h"

// 17 entries: entry n = (n / 16)^1.5.
const double* coverageGamma();

class CoverageBuffer {
 public:
  // Throws GMemException for a page wider than limits::kMaxRasterExtent.
  explicit CoverageBuffer(int pageWidth);

  int pageWidth() const { return pageWidth_; }
  // Bits per row (4 * page width).
  int bitWidth() const { return 4 * pageWidth_; }
  uint8_t* row(int i) { return bits_.row(i); }
  const uint8_t* row(int i) const { return bits_.row(i); }
  // The buffer as a Mono1 bitmap (4 * page width by 4, top-down, no alpha).
  const RasterBitmap& bitmap() const { return bits_; }

  // Clears all four rows (only the bytes written since the last clear).
  void clear();
  // Sets every bit of all four rows.
  void fill();
  // Sets bits x0..x1 (inclusive) of row i; 0 <= x0 <= x1 < bitWidth().
  void setBits(int i, int x0, int x1);
  // Clears bits [x0, x1) of row i, and of all rows; out-of-range parts are
  // ignored.
  void clearBits(int i, int x0, int x1);
  void clearBitsAllRows(int x0, int x1);

  // Coverage count 0..16 of page pixel x.
  int count(int x) const;
  // counts[x - x0] = count(x) for x0..x1.
  void counts(int x0, int x1, uint8_t* out) const;

 private:
  void markDirty(int byte0, int byte1);

  int pageWidth_;
  RasterBitmap bits_;
  int dirtyLo_;  // byte range [dirtyLo_, dirtyHi_) possibly holding set bits
  int dirtyHi_;
};
