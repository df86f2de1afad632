// Trimming of the white margins of a KitImage.
#pragma once

#include <cstdint>

#include "frontend/image/kit_image.h"

// The smallest box (inclusive, rows counted from the top) holding every
// non-white pixel. A pixel is white when its bytes are all 255 at 8 and 24
// bits (gray 255, or red, green and blue 255) and when its bit is set at
// 1 bit. `empty` is true for an entirely white image (the box is then 0).
struct TrimBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool empty = true;
};

TrimBox findTrimBox(const KitImage& image);

// Crops the image to findTrimBox. An entirely white image, or one whose box
// is the whole image, is left as it is (true). False only when the crop
// itself fails (no memory); the image is then unchanged.
bool trimWhiteMargins(KitImage& image);
