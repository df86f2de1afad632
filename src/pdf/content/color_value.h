// ColorValue: a color of up to 32 components in 16.16 fixed point (65536 is
// 1.0). Reals become components by multiplying by 65536 and truncating
// towards zero; gray, RGB and CMYK results are kept in 0..65536.
#pragma once

#include <cmath>
#include <cstdint>

#include "util/checked_math.h"

constexpr int32_t kMaxColorComponents = 32;
constexpr int32_t kFixedOne = 65536;

struct ColorValue {
  int32_t c[kMaxColorComponents] = {};
};

// Real to fixed point by truncation. Values whose product does not fit in
// 32 bits saturate, and NaN gives 0, so hostile numbers stay defined.
inline int32_t toFixed(double x) { return saturatingTruncate(x * 65536.0); }

inline double fromFixed(int32_t v) { return v / 65536.0; }

// Takes 64 bits so that "65536 - component" cannot overflow.
inline int32_t clampFixed(int64_t v) { return v < 0 ? 0 : v > kFixedOne ? kFixedOne : static_cast<int32_t>(v); }

// Clamps a real-valued fixed-point sum (as the weighted conversions produce
// it) to 0..65536 after adding 0.5 and truncating.
inline int32_t clampWeighted(double v) {
  v += 0.5;
  if (!(v > 0)) return 0;
  if (v >= kFixedOne) return kFixedOne;
  return static_cast<int32_t>(v);
}

// Results of the RGB and CMYK conversions, fixed point 0..65536.
struct RgbColor {
  int32_t r = 0, g = 0, b = 0;
};
struct CmykColor {
  int32_t c = 0, m = 0, y = 0, k = 0;
};
