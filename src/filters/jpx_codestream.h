// JpxCodestream: the markers of a JPEG 2000 codestream (ITU-T T.800
// Annex A): the image and tile grid (SIZ), the coding and quantisation
// styles of the main header with their per-component overrides (COD, COC,
// QCD, QCC), and the tile-parts (SOT ... SOD) with the overrides of each
// tile's header and the ranges of its packet data.
//
// Unsupported markers RGN, POC, PPM and PPT are reported on stderr as
// "RGN", "POC", "PPM", "PPT" lines and skipped. Bad input: a main header
// that cannot be read (no SIZ, sizes over the limits below, bad styles)
// makes readMainHeader() fail; a bad tile-part header ends the list of
// tile-parts there (the tiles before it are kept). Sizes are checked
// against limits::kMaxJpx* before anything is sized from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/object/checked_allocator.h"

struct JpxComponentInfo {
  uint8_t depth = 8;  // 1..38 bits
  bool isSigned = false;
  uint8_t dx = 1, dy = 1;  // sub-sampling on the reference grid
};

// Coding style of one component (COD/COC).
struct JpxCodingStyle {
  uint8_t levels = 5;  // decomposition levels
  uint8_t cbw = 4, cbh = 4;  // code-block size exponents (log2)
  uint8_t blockStyle = 0;
  bool reversible = true;  // 5/3 wavelet (false: 9/7)
  uint8_t ppx[33], ppy[33];  // precinct exponents per resolution

  // Without precincts a resolution is one precinct of 2^15 samples.
  JpxCodingStyle() {
    for (int r = 0; r < 33; ++r) ppx[r] = ppy[r] = 15;
  }
};

// Quantisation of one component (QCD/QCC): per sub-band, the exponent and
// the mantissa of the step size.
struct JpxQuantization {
  uint8_t style = 0;  // 0 none, 1 scalar derived, 2 scalar expounded
  uint8_t guardBits = 2;
  uint8_t count = 0;
  uint8_t exponent[97] = {};
  uint16_t mantissa[97] = {};
};

// Blocks of the coding style that apply to a whole tile, and the
// per-component styles.
struct JpxTileStyle {
  uint8_t progression = 0;
  uint16_t layers = 1;
  bool mct = false;
  bool sop = false, eph = false;
  CheckedVector<JpxCodingStyle> coding;
  CheckedVector<JpxQuantization> quant;
  // Set by COC/QCC at the current level; COD/QCD leave those components.
  CheckedVector<uint8_t> codingSet, quantSet;
};

struct JpxTilePart {
  const uint8_t* header = nullptr;  // tile-part header markers (after SOT)
  size_t headerSize = 0;
  const uint8_t* data = nullptr;  // packet data (after SOD)
  size_t dataSize = 0;
};

class JpxCodestream {
public:
  // Reads the main header and finds every tile-part. False when the main
  // header is unusable.
  bool read(const uint8_t* data, size_t size);
  // Reads only the SIZ marker (for the image format report).
  bool readSizeOnly(const uint8_t* data, size_t size);

  // Applies a tile's first tile-part header to a copy of the main style.
  // False when a marker in it is bad.
  bool readTileHeader(const JpxTilePart& part, JpxTileStyle* style) const;

  // Image and tile grid.
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint32_t tileW = 0, tileH = 0, tileX0 = 0, tileY0 = 0;
  uint32_t tilesX = 0, tilesY = 0;
  CheckedVector<JpxComponentInfo> components;
  JpxTileStyle mainStyle;
  // Tile-parts by tile index, in codestream order.
  CheckedVector<CheckedVector<JpxTilePart>> tileParts;

private:
  bool readSiz(const uint8_t* p, size_t n);
  bool readSegment(int marker, const uint8_t* p, size_t n, JpxTileStyle* style) const;
};
