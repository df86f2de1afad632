// Row conversions shared by the encoders: a KitImage row expanded to one
// byte per sample in the layout a file format wants.
#pragma once

#include <cstdint>

#include "frontend/image/kit_image.h"

// The nearest of black and white: white when r + g + b >= 383 (above
// 3 * 127.5, so the squared distance to white is the smaller one and no tie
// is possible), for a gray value when it is >= 128.
inline constexpr int kWhiteSumMin = 383;
inline constexpr int kWhiteGrayMin = 128;

// Writes the 1-bit row of w pixels (set bit = white, bits past the last
// pixel 0) whose pixel x is white when isWhite(x); isWhite is called once
// per pixel, in order from x = 0.
template <typename IsWhite>
void packBits(uint8_t* out, int32_t w, IsWhite&& isWhite) {
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte = (byte << 1) | (isWhite(x + k) ? 1u : 0u);
    *out++ = static_cast<uint8_t>(byte);
  }
  if (x < w) {
    unsigned byte = 0;
    int k = 0;
    for (; x < w; ++x, ++k) byte = (byte << 1) | (isWhite(x) ? 1u : 0u);
    *out = static_cast<uint8_t>(byte << (8 - k));
  }
}

// How an encoder that knows gray and RGB should store an image.
enum class SampleLayout {
  Gray,  // 1-bit, or 8-bit with the gray palette: one gray byte per pixel
  Rgb,   // 24-bit or 8-bit with any other palette: red, green, blue bytes
};
SampleLayout sampleLayoutOf(const KitImage& image);

// Row y as one gray byte per pixel (0 or 255 for 1 bit; the palette index
// for 8 bits). For images whose layout is Gray.
void rowToGray(const KitImage& image, int32_t y, uint8_t* out);
// Row y as red, green, blue bytes per pixel (through the palette for 1 and 8
// bits).
void rowToRgb(const KitImage& image, int32_t y, uint8_t* out);
// Row y as a 1-bit row (set bit = white): a copy for 1-bit images, else each
// pixel's nearest of black and white (see kWhiteSumMin).
void rowToBilevel(const KitImage& image, int32_t y, uint8_t* out);
