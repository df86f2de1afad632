/*
 * Turns one row per component into a single pixel-interleaved row. pick chooses the routine from
 * the component count and the transform flag: a plain copy, an interleave, or a YCbCr or YCCK
 * conversion. Both conversions share lookup tables built on first use. Each pixel then costs only
 * table reads, adds and one clamp lookup.
 */
#include "filters/jpeg_color_convert.h"

#include <cstring>

namespace jpegcolor {

namespace {

// Per-value terms of the conversion, built once: R = Y + crToR[Cr],
// B = Y + cbToB[Cb], G = Y + ((cbToG[Cb] + crToG[Cr]) >> 16).
struct Tables {
  int32_t crToR[256];
  int32_t cbToB[256];
  int32_t cbToG[256];
  int32_t crToG[256];
  uint8_t clamp[1024];  // index v + 384 for v in -384..639
  Tables() {
    for (int i = 0; i < 256; ++i) {
      int32_t d = i - 128;
      // Example: Cr 255 gives d = 127 and crToR 178, so R = Y + 178 before clamping.
      crToR[i] = (91881 * d + 0x8000) >> 16;
      cbToB[i] = (116130 * d + 0x8000) >> 16;
      cbToG[i] = -22553 * d;
      // The 0x8000 rounding term of the G sum lives in crToG, so G needs one add and one shift.
      // Example: Y=100, Cb=Cr=128 gives G=100.
      crToG[i] = -46802 * d + 0x8000;
    }
    for (int i = 0; i < 1024; ++i) {
      int v = i - 384;
      clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
};

const Tables& tables() {
  static const Tables kTables;
  return kTables;
}

void copyGray(const uint8_t* const* rows, int32_t width, uint8_t* out) {
  std::memcpy(out, rows[0], static_cast<size_t>(width));
}

template <int kComponents>
void interleave(const uint8_t* const* rows, int32_t width, uint8_t* out) {
  for (int32_t x = 0; x < width; ++x)
    for (int c = 0; c < kComponents; ++c) *out++ = rows[c][x];
}

void yccToRgb(const uint8_t* const* rows, int32_t width, uint8_t* out) {
  const Tables& t = tables();
  // Offsetting by 384 lets negative sums index the table directly. For any Y, Cb and Cr, the R, G
  // and B sums stay well inside -384..639.
  const uint8_t* clamp = t.clamp + 384;
  const uint8_t* yr = rows[0];
  const uint8_t* cbr = rows[1];
  const uint8_t* crr = rows[2];
  for (int32_t x = 0; x < width; ++x) {
    int32_t y = yr[x], cb = cbr[x], cr = crr[x];
    out[0] = clamp[y + t.crToR[cr]];
    out[1] = clamp[y + ((t.cbToG[cb] + t.crToG[cr]) >> 16)];
    out[2] = clamp[y + t.cbToB[cb]];
    out += 3;
  }
}

void ycckToCmyk(const uint8_t* const* rows, int32_t width, uint8_t* out) {
  const Tables& t = tables();
  const uint8_t* clamp = t.clamp + 384;
  const uint8_t* yr = rows[0];
  const uint8_t* cbr = rows[1];
  const uint8_t* crr = rows[2];
  const uint8_t* kr = rows[3];
  for (int32_t x = 0; x < width; ++x) {
    int32_t y = yr[x], cb = cbr[x], cr = crr[x];
    // CMYK is the inverted RGB result, and K is copied unchanged.
    out[0] = static_cast<uint8_t>(255 - clamp[y + t.crToR[cr]]);
    out[1] = static_cast<uint8_t>(255 - clamp[y + ((t.cbToG[cb] + t.crToG[cr]) >> 16)]);
    out[2] = static_cast<uint8_t>(255 - clamp[y + t.cbToB[cb]]);
    out[3] = kr[x];
    out += 4;
  }
}

}  // namespace

LineConverter pick(int components, bool transform) {
  switch (components) {
    case 1: return copyGray;
    case 2: return interleave<2>;
    case 3: return transform ? yccToRgb : interleave<3>;
    // Any count other than 1, 2 or 3 takes the four-component path.
    default: return transform ? ycckToCmyk : interleave<4>;
  }
}

}  // namespace jpegcolor
