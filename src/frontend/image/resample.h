// Nearest-neighbour resampling of a KitImage.
#pragma once

#include <cstdint>

#include "frontend/image/kit_image.h"

// Resizes the image to newWidth x newHeight: target pixel (x, y) takes
// source pixel (floor(x * W / newWidth), floor(y * H / newHeight)), W x H
// being the source size and y counted from the bottom row. Depth, palette and
// settings are kept. False (image unchanged) for a size below 1, a block
// beyond limits::kMaxOutputImageBytes or no memory.
bool resampleNearest(KitImage& image, int32_t newWidth, int32_t newHeight);
