/*
 * Implements the blend modes as functions over one pixel's 8-bit components, chosen by
 * blendFunctionFor. Separable modes apply one integer formula to each component, as many as
 * rasterComponentCount gives for the mode. The non-separable ones convert source and backdrop to
 * integer HSV, take hue, saturation and value from one side or the other, and convert back through
 * hsvToRgb.
 */
#include "raster/blend_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The formula is a template argument, so each instance is a plain function matching the
// BlendFunction pointer type.
template <int (*F)(int, int)>
void separable(const uint8_t* src, const uint8_t* dst, uint8_t* out, RasterColorMode mode) {
  const int n = rasterComponentCount(mode);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(F(src[i], dst[i]));
}

int multiply(int s, int d) { return s * d / 255; }
int screen(int s, int d) { return s + d - s * d / 255; }
// Overlay is hard light with the roles swapped, d choosing the branch; e.g. s=0, d=128 gives 255 +
// 2·(−255)·127/255 = 255 − 254 = 1.
int overlay(int s, int d) {
  return d >= 128 ? 255 + 2 * (s - 255) * (255 - d) / 255 : 2 * s * d / 255;
}
int darken(int s, int d) { return std::min(s, d); }
int lighten(int s, int d) { return std::max(s, d); }
// s=255 would divide by zero and yields 255; e.g. s=128, d=100 gives 25500/127 = 200.
int colorDodge(int s, int d) {
  if (s == 255) return 255;
  return std::min(d * 255 / (255 - s), 255);
}
// s=0 would divide by zero; e.g. s=128, d=200 gives 255 − 14025/128 = 255 − 109 = 146.
int colorBurn(int s, int d) {
  if (s == 0) return 0;
  const int x = (255 - d) * 255 / s;
  return x <= 255 ? 255 - x : 0;
}
int hardLight(int s, int d) {
  return s >= 128 ? 255 + 2 * (d - 255) * (255 - s) / 255 : 2 * d * s / 255;
}
// 65025 is 255 squared; for s ≥ 128, x is the square root of d scaled to 0..255 from d = 64 (a
// quarter of 255) up, and below it 255 times the cubic ((16t−12)t+4)t with t = d/255.
int softLight(int s, int d) {
  if (s < 128) return d - (255 - 2 * s) * (255 - d) * d / 65025;
  int x;
  if (d >= 64) {
    x = static_cast<int>(std::sqrt(255.0 * d));
  } else {
    x = d * ((16 * d - 3060) * d / 255 + 1020) / 255;
  }
  return d + (2 * s - 255) * (x - d) / 255;
}
int difference(int s, int d) { return std::abs(s - d); }
int exclusion(int s, int d) { return s + d - 2 * s * d / 255; }

enum class HsvPick { Hue, Saturation, Color, Luminosity };

template <HsvPick P>
void nonSeparable(const uint8_t* src, const uint8_t* dst, uint8_t* out, RasterColorMode mode) {
  // A single-component (gray) pixel has no hue or saturation, so the backdrop is kept.
  if (rasterComponentCount(mode) == 1) {
    out[0] = dst[0];
    return;
  }
  int hs, ss, vs, hd, sd, vd;
  rgbToHsv(src[0], src[1], src[2], &hs, &ss, &vs);
  rgbToHsv(dst[0], dst[1], dst[2], &hd, &sd, &vd);
  int h, s, v;
  switch (P) {
    case HsvPick::Hue:
      h = hs, s = sd, v = vd;
      break;
    case HsvPick::Saturation:
      h = hd, s = ss, v = vd;
      break;
    case HsvPick::Color:
      h = hs, s = ss, v = vd;
      break;
    case HsvPick::Luminosity:
    default:
      h = hd, s = sd, v = vs;
      break;
  }
  int r, g, b;
  hsvToRgb(h, s, v, &r, &g, &b);
  out[0] = static_cast<uint8_t>(r);
  out[1] = static_cast<uint8_t>(g);
  out[2] = static_cast<uint8_t>(b);
}

}  // namespace

// Sorts the components into max, mid and min within a sextant 0..5; hue is 60 per sextant plus
// mid's distance from min in even sextants or from max in odd ones, e.g. (255, 128, 0) is sextant
// 0 with h = 60·128/255 = 30, s = 255, v = 255.
void rgbToHsv(int r, int g, int b, int* h, int* s, int* v) {
  int mx, mid, mn, sextant;
  if (r >= g) {
    if (g >= b) {
      sextant = 0, mx = r, mid = g, mn = b;
    } else if (b >= r) {
      sextant = 4, mx = b, mid = r, mn = g;
    } else {
      sextant = 5, mx = r, mid = b, mn = g;
    }
  } else {
    if (r >= b) {
      sextant = 1, mx = g, mid = r, mn = b;
    } else if (g >= b) {
      sextant = 2, mx = g, mid = b, mn = r;
    } else {
      sextant = 3, mx = b, mid = g, mn = r;
    }
  }
  *v = mx;
  // Gray input, including black, whose max of 0 would otherwise divide by zero below.
  if (mx == mn) {
    *h = 0;
    *s = 0;
    return;
  }
  if (sextant & 1) {
    *h = 60 * sextant + 60 * (mx - mid) / (mx - mn);
  } else {
    *h = 60 * sextant + 60 * (mid - mn) / (mx - mn);
  }
  *s = 255 * (mx - mn) / mx;
}

void hsvToRgb(int h, int s, int v, int* r, int* g, int* b) {
  if (s == 0) {
    *r = *g = *b = v;
    return;
  }
  // The % 6 folds a hue of 360 back into sextant 0.
  const int sextant = (h / 60) % 6;
  const int f = h % 60;
  const int mx = v;
  // Inverting the rgbToHsv example: h = 30, s = 255, v = 255 gives sextant 0, f = 30, mn = 0 and
  // mid = div255(255·128) = 128, so (255, 128, 0).
  const int mn = div255(v * (255 - s));
  // Even sextants rise from min towards max, odd ones fall from max towards
  // min; both are the inverse of rgbToHsv.
  const int mid = (sextant & 1) ? div255(v * (255 - s * f / 60))
                                : div255(v * (255 - s * (60 - f) / 60));
  switch (sextant) {
    case 0:
      *r = mx, *g = mid, *b = mn;
      break;
    case 1:
      *r = mid, *g = mx, *b = mn;
      break;
    case 2:
      *r = mn, *g = mx, *b = mid;
      break;
    case 3:
      *r = mn, *g = mid, *b = mx;
      break;
    case 4:
      *r = mid, *g = mn, *b = mx;
      break;
    default:
      *r = mx, *g = mn, *b = mid;
      break;
  }
}

// Values past Luminosity, such as an int cast to BlendMode, reach default and get null as Normal
// does.
BlendFunction blendFunctionFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::Multiply:
      return separable<multiply>;
    case BlendMode::Screen:
      return separable<screen>;
    case BlendMode::Overlay:
      return separable<overlay>;
    case BlendMode::Darken:
      return separable<darken>;
    case BlendMode::Lighten:
      return separable<lighten>;
    case BlendMode::ColorDodge:
      return separable<colorDodge>;
    case BlendMode::ColorBurn:
      return separable<colorBurn>;
    case BlendMode::HardLight:
      return separable<hardLight>;
    case BlendMode::SoftLight:
      return separable<softLight>;
    case BlendMode::Difference:
      return separable<difference>;
    case BlendMode::Exclusion:
      return separable<exclusion>;
    case BlendMode::Hue:
      return nonSeparable<HsvPick::Hue>;
    case BlendMode::Saturation:
      return nonSeparable<HsvPick::Saturation>;
    case BlendMode::Color:
      return nonSeparable<HsvPick::Color>;
    case BlendMode::Luminosity:
      return nonSeparable<HsvPick::Luminosity>;
    case BlendMode::Normal:
    default:
      return nullptr;
  }
}
