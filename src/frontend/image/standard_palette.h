// The kit's fixed 256-color palette, the target of a reduction of a color
// image to 8 bits, and its nearest-color search.
//
// Entries 0..215 are the 6 x 6 x 6 color cube with levels 0, 51, ..., 255
// (index 36 r + 6 g + b by level number); entries 216..255 are 40 grays
// that fill the gaps between the cube's six grays, in ascending order.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/image/kit_image.h"

const std::vector<KitColor>& standardPalette();

// Index of the entry nearest to (r, g, b) by squared distance in red, green
// and blue; on a tie the lower index. Components must be 0..255.
uint8_t nearestStandardIndex(int r, int g, int b);
