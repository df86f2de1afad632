// Bit-depth reduction of a KitImage to 1 bit (black and white) or to 8 bits
// (the fixed standard palette), with optional error diffusion.
//
// Every pixel becomes the palette entry nearest to its color by squared
// distance in red, green and blue (lower index on a tie). With dither on,
// each channel's quantisation error (value minus the chosen entry's value)
// is spread to pixels not yet visited: 7/16 to the next pixel of the row and
// 2/16, 4/16, 1/16 to columns x - 1, x, x + 1 of the next row, each share
// truncated toward zero and added to the stored value, clamped to 0..255.
// Rows are visited from the bottom row of the page upwards, each from left
// to right.
#pragma once

#include "frontend/image/kit_image.h"

// targetBits is 1 or 8 and must be below the image's depth (1 < 8 < 24);
// anything else is refused: false, image unchanged. False also when memory
// runs out (image unchanged).
bool reduceBitDepth(KitImage& image, int targetBits, bool dither);
