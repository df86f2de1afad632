// JpxWavelet: the inverse discrete wavelet transforms of JPEG 2000 (ITU-T
// T.800 Annex F): the reversible 5/3 filter on integers and the
// irreversible 9/7 filter on floats, by lifting with symmetric extension.
//
// A tile-component buffer holds its sub-bands in the usual layout: at each
// level the low band (the resolution below) in the top-left corner, the
// high bands to its right, below it and diagonally. inverse53/inverse97
// rebuild resolution after resolution in place. Rows are lifted whole and
// columns row by row (each lifting step runs along rows, so the compiler
// can vectorise it); the only scratch is one row-sized and one half-region
// buffer, reused for every level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/object/checked_allocator.h"

// The extent of one resolution level on its own grid: [x0, x1) x [y0, y1).
struct JpxLevelRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class JpxWavelet {
public:
  // levels[0] is the lowest resolution, levels[n] the full one; data has
  // `stride` elements per row.
  void inverse53(int32_t* data, ptrdiff_t stride, const JpxLevelRect* levels, int n);
  void inverse97(float* data, ptrdiff_t stride, const JpxLevelRect* levels, int n);

private:
  CheckedVector<int32_t> intScratch_;
  CheckedVector<float> floatScratch_;
};
