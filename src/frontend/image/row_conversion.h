// Row conversions shared by the encoders: a KitImage row expanded to one
// byte per sample in the layout a file format wants.
#pragma once

#include <cstdint>

#include "frontend/image/kit_image.h"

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
// pixel's nearest of black and white (gray >= 128, or r + g + b >= 383).
void rowToBilevel(const KitImage& image, int32_t y, uint8_t* out);
