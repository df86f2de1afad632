// Jbig2HalftoneRegion: the halftone region decoding procedure of ITU-T
// T.88 6.6 and the region data of a halftone region segment (7.4.5) after
// its region segment information: a gray-scale image (Annex C.5, Gray-coded
// bit-planes, MMR or arithmetic, optionally skipping cells outside the
// region) whose cells place the pattern of their gray value along the
// grid, combined with the region's operator on a bitmap of its default
// pixel.
//
// Bad input: flags or grid that cannot be read, a grid of zero cells or
// more than limits::kMaxJbig2HalftoneCells, or no patterns fail (decode()
// returns false, nothing drawn). Gray values past the last pattern use the
// last one. Coded data that runs out leaves the remaining bit-planes 0;
// placements stop once they have combined
// limits::kMaxJbig2HalftonePlacementBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/jbig2_bitmap.h"

class MqDecoder;

class Jbig2HalftoneRegion {
public:
  static bool decode(const uint8_t* data, size_t size, const std::vector<Jbig2Bitmap>& patterns, MqDecoder& mq,
                     Jbig2Bitmap* region);
};
