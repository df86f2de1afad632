/*
 * Converts colors among device gray, RGB and CMYK as fixed-point integers, where kFixedOne is full
 * intensity. Gray and RGB reach CMYK by complement, with black taken out of RGB as a shared
 * undercolor. CMYK reaches RGB by weighting the sixteen corner colors of the CMYK cube. The three
 * color-space classes forward their conversions to these free functions, so the calibrated, Lab
 * and image code can use the same arithmetic.
 */
#include "pdf/content/device_color_space.h"

#include <algorithm>

// Each component defaults to the range 0 to 1, for at most kMaxColorComponents components.
void ColorSpace::defaultDecodeRanges(double* low, double* range, int32_t /*maxValue*/) const {
  for (int32_t i = 0; i < componentCount() && i < kMaxColorComponents; ++i) {
    low[i] = 0;
    range[i] = 1;
  }
}

int32_t grayToGray(int32_t g) { return clampFixed(g); }

RgbColor grayToRgb(int32_t g) {
  int32_t v = clampFixed(g);
  return {v, v, v};
}

// Gray uses only black ink, k = one − g. The 64-bit subtraction cannot overflow for any g. For
// example, g at a quarter of kFixedOne gives k at three quarters.
CmykColor grayToCmyk(int32_t g) { return {0, 0, 0, clampFixed(int64_t{kFixedOne} - g)}; }

RgbColor rgbToRgb(int32_t r, int32_t g, int32_t b) { return {clampFixed(r), clampFixed(g), clampFixed(b)}; }

CmykColor rgbToCmyk(int32_t r, int32_t g, int32_t b) {
  int32_t c = clampFixed(int64_t{kFixedOne} - r);
  int32_t m = clampFixed(int64_t{kFixedOne} - g);
  int32_t y = clampFixed(int64_t{kFixedOne} - b);
  // Undercolor removal: the shared part of c, m and y becomes k. For example, RGB (0.2, 0.2, 0.6)
  // gives c = m = 0.8 and y = 0.4, so k = 0.4 and the result is (0.4, 0.4, 0, 0.4).
  int32_t k = std::min({c, m, y});
  return {c - k, m - k, y - k, k};
}

namespace {

// RGB of the sixteen corners of the CMYK cube, indexed by
// c * 8 + m * 4 + y * 2 + k.
constexpr double kCmykCorners[16][3] = {
    {1, 1, 1},                {0.1373, 0.1216, 0.1255}, {1, 0.9490, 0},          {0.1098, 0.1020, 0},
    {0.9255, 0, 0.5490},      {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
    {0, 0.6784, 0.9373},      {0, 0.0588, 0.1412},      {0, 0.6510, 0.3137},      {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},           {0.2118, 0.2119, 0.2235}, {0, 0, 0},
};

// Maps a fixed value into 0..1, clamping values outside that range.
double unitClamp(int32_t v) { return v <= 0 ? 0.0 : v >= kFixedOne ? 1.0 : v / 65536.0; }

}  // namespace

RgbColor cmykToRgb(int32_t cf, int32_t mf, int32_t yf, int32_t kf) {
  double ink[4] = {unitClamp(cf), unitClamp(mf), unitClamp(yf), unitClamp(kf)};
  double out[3] = {0, 0, 0};
  // A corner's weight is the product, over the four inks, of the ink amount where the corner's bit
  // is set and its complement where it is not. The weights sum to 1. Bit 3 − i selects ink i, so
  // cyan is the 8 bit: full cyan alone gives corner 8 the whole weight.
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1;
    for (int i = 0; i < 4; ++i) {
      bool has = (corner >> (3 - i)) & 1;
      w *= has ? ink[i] : 1 - ink[i];
    }
    // Corners with zero weight add nothing and are skipped.
    if (w == 0) continue;
    for (int j = 0; j < 3; ++j) out[j] += w * kCmykCorners[corner][j];
  }
  return {clampFixed(toFixed(out[0])), clampFixed(toFixed(out[1])), clampFixed(toFixed(out[2]))};
}

int32_t GrayColorSpace::toGray(const ColorValue& color) const { return grayToGray(color.c[0]); }
RgbColor GrayColorSpace::toRgb(const ColorValue& color) const { return grayToRgb(color.c[0]); }
CmykColor GrayColorSpace::toCmyk(const ColorValue& color) const { return grayToCmyk(color.c[0]); }

int32_t RgbColorSpace::toGray(const ColorValue& color) const {
  // Luminance weights 0.3, 0.59 and 0.11 combine the components, and the result is clamped.
  return clampWeighted(0.3 * color.c[0] + 0.59 * color.c[1] + 0.11 * color.c[2]);
}
RgbColor RgbColorSpace::toRgb(const ColorValue& color) const {
  return rgbToRgb(color.c[0], color.c[1], color.c[2]);
}
CmykColor RgbColorSpace::toCmyk(const ColorValue& color) const {
  return rgbToCmyk(color.c[0], color.c[1], color.c[2]);
}
void RgbColorSpace::defaultColor(ColorValue* color) const { color->c[0] = color->c[1] = color->c[2] = 0; }

int32_t CmykColorSpace::toGray(const ColorValue& color) const {
  // Gray is one minus black minus the weighted c, m and y. For example, c = m = y = 0 and k = 0.25
  // give 0.75.
  return clampWeighted(static_cast<double>(kFixedOne) - color.c[3] - 0.3 * color.c[0] - 0.59 * color.c[1] -
                       0.11 * color.c[2]);
}
RgbColor CmykColorSpace::toRgb(const ColorValue& color) const {
  return cmykToRgb(color.c[0], color.c[1], color.c[2], color.c[3]);
}
CmykColor CmykColorSpace::toCmyk(const ColorValue& color) const {
  // CMYK to CMYK only clamps each component.
  return {clampFixed(color.c[0]), clampFixed(color.c[1]), clampFixed(color.c[2]), clampFixed(color.c[3])};
}
void CmykColorSpace::defaultColor(ColorValue* color) const {
  color->c[0] = color->c[1] = color->c[2] = 0;
  // The default CMYK color is pure black ink: c, m and y are 0 and k is full.
  color->c[3] = kFixedOne;
}
