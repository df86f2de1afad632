// Black-and-white conversion of a KitImage at a gray level, and the kit's
// automatic choice of that level.
#pragma once

#include "frontend/image/kit_image.h"

// Makes the image 1 bit (palette 0 black, 1 white): a pixel becomes white
// when its gray value (306 r + 601 g + 117 b) / 1024 is greater than
// level modulo 256, else black. False (image unchanged) for an empty image
// or when memory runs out.
bool applyGrayThreshold(KitImage& image, int level);

// A black/white split level for an 8-bit image, from its 256-bin histogram of
// gray values: the rounded mean of the levels that the methods of Otsu,
// Kittler-Illingworth (minimum error), Kapur-Sahoo-Wong (maximum entropy) and
// Ridler-Calvard (iterative intersection) find, each counted only when it
// finds one. When none does, or the mean is not strictly between the darkest
// and the lightest gray present, the midpoint of those two. An image of a
// single gray level gets 127, so thresholding maps it like the nearest of
// black and white. Returns -1 for any depth other than 8 bits.
// A level t splits the grays into 0..t (black) and t + 1..255 (white).
int optimalThreshold(const KitImage& image);
