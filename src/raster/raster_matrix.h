// The 2-D affine transform used throughout the rasterizer: [a b c d e f]
// maps (x, y) to (a*x + c*y + e, b*x + d*y + f).
#pragma once

#include <array>

using RasterMatrix = std::array<double, 6>;

inline constexpr RasterMatrix kIdentityMatrix = {1, 0, 0, 1, 0, 0};

inline void transformPoint(const RasterMatrix& m, double x, double y, double* xOut, double* yOut) {
  *xOut = m[0] * x + m[2] * y + m[4];
  *yOut = m[1] * x + m[3] * y + m[5];
}
