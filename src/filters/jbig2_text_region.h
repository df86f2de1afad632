// Jbig2TextRegion: the text region decoding procedure of ITU-T T.88 6.4
// with arithmetic coding, the region data of a text region segment
// (7.4.3) after its region segment information: symbol instances placed
// strip by strip with the reference corner, transposition, S offset and
// combination operator of the region, on a bitmap of its default pixel.
//
// Not decoded (decode() fails): Huffman coding and refinement. Instances
// whose symbol identifier is out of range are skipped; placements outside
// the region are clipped. Decoding stops after the declared number of
// instances, once the arithmetic decoder is exhausted, or once the
// placements have combined limits::kMaxJbig2TextPlacementBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/jbig2_bitmap.h"
#include "filters/jbig2_symbol_dictionary.h"

class MqDecoder;

class Jbig2TextRegion {
public:
  // data: the segment data after the region segment information; region
  // has pixels and the region's size.
  static bool decode(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& symbols, MqDecoder& mq,
                     Jbig2Bitmap* region);
};
