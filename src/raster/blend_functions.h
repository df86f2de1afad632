// The separable and non-separable blend modes of ISO 32000-1 section 11.3.5
// in 8-bit integer form. A blend function combines a source color and the
// backdrop color into the blended color; it works on one component for the
// gray modes and on three (R, G, B) for the RGB modes. "Normal" blending has
// no function (null).
#pragma once

#include <cstdint>

#include "raster/raster_bitmap.h"

using BlendFunction = void (*)(const uint8_t* src, const uint8_t* dst, uint8_t* out,
                               RasterColorMode mode);

// Numbering of the PDF blend modes (the graphics state's blend mode index).
enum class BlendMode : int {
  Normal = 0,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
};
inline constexpr int kBlendModeCount = 16;

// The function for a mode; null for Normal and for values out of range.
BlendFunction blendFunctionFor(BlendMode mode);

// Integer HSV used by the four non-separable modes. Hue is in degrees
// (0..359), saturation and value 0..255. hsvToRgb is the exact inverse
// construction for all six sextants.
void rgbToHsv(int r, int g, int b, int* h, int* s, int* v);
void hsvToRgb(int h, int s, int v, int* r, int* g, int* b);
