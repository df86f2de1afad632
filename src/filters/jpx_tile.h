// JpxTile: one tile of a JPEG 2000 codestream, decoded to per-component
// sample buffers: the geometry of its tile-components, resolution levels,
// sub-bands, precincts and code-blocks (ITU-T T.800 Annex B), the packets
// of every tile-part read in the tile's progression order (tier-2), the
// code-blocks decoded (tier-1), dequantised and put through the inverse
// wavelet transform. The component transform and the output conversion are
// left to the caller (Jpeg2000Decoder).
//
// Precincts are built when their first packet is read, so memory grows
// with the data actually present; built code-blocks and precincts are
// bounded per tile (limits::kMaxJpxTileCodeBlocks, kMaxJpxTilePrecincts),
// and position-driven progressions stop after limits::kMaxJpxPositionSteps.
// Truncated or damaged packet data ends the reading of the tile: the
// code-blocks keep what they received and decode from it.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/jpx_block_decoder.h"
#include "filters/jpx_codestream.h"
#include "filters/jpx_tag_tree.h"
#include "filters/jpx_wavelet.h"
#include "pdf/object/checked_allocator.h"

struct JpxCodeBlock {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // band coordinates
  uint8_t lblock = 3;
  bool included = false;
  uint8_t zeroBitPlanes = 0;
  uint8_t passes = 0;
  CheckedVector<uint8_t> data;
  CheckedVector<JpxSegment> segments;
};

struct JpxPrecinctBand {
  int32_t blocksWide = 0, blocksHigh = 0;
  CheckedVector<JpxCodeBlock> blocks;  // row by row
  JpxTagTree inclusion, zeroPlanes;
};

struct JpxPrecinct : CheckedNew {
  JpxPrecinctBand bands[3];
};

struct JpxBand {
  int orientation = 0;  // 0 LL, 1 HL, 2 LH, 3 HH
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t offsetX = 0, offsetY = 0;  // where the band sits in the buffer
  int magnitudeBits = 0;
  float step = 1.0f;
};

struct JpxResolution {
  JpxLevelRect rect;
  int bandCount = 0;
  JpxBand bands[3];
  uint8_t ppx = 15, ppy = 15;  // precinct exponents
  uint8_t cbw = 6, cbh = 6;    // code-block exponents in the bands
  int64_t precinctX0 = 0, precinctY0 = 0;  // index of the first precinct
  int32_t precinctsWide = 0, precinctsHigh = 0;
  CheckedVector<std::unique_ptr<JpxPrecinct>> precincts;
};

struct JpxTileComponent {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int levels = 0;
  bool reversible = true;
  JpxResolution res[33];
  CheckedVector<int32_t> ints;   // reversible samples
  CheckedVector<float> floats;   // irreversible samples
  int32_t width() const { return x1 - x0; }
  int32_t height() const { return y1 - y0; }
};

class JpxTile {
public:
  // Decodes tile `index` of cs. False when the tile cannot be decoded at
  // all (bad tile header, sizes over the limits); its buffers are then
  // empty.
  bool decode(const JpxCodestream& cs, uint32_t index, JpxBlockDecoder& blockDecoder, JpxWavelet& wavelet);

  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // reference grid
  JpxTileStyle style;
  CheckedVector<JpxTileComponent> comps;

private:
  bool setUp(const JpxCodestream& cs, uint32_t index);
  void readPackets();
  // Reads one packet; false when the data has ended.
  bool readPacket(int c, int r, int64_t precinct, int layer);
  bool buildPrecinct(JpxResolution& res, int64_t index);
  void progressPositions(int order);
  void decodeBlocks(JpxBlockDecoder& blockDecoder);

  struct Contribution {
    JpxCodeBlock* block;
    uint32_t length;
    int segmentsAdded;
  };
  CheckedVector<uint8_t> data_;  // the tile-parts' packet data
  JpxBitReader reader_;
  CheckedVector<Contribution> contributions_;
  CheckedVector<uint32_t> segmentLengths_;
  int64_t builtBlocks_ = 0, builtPrecincts_ = 0;
  const JpxCodestream* cs_ = nullptr;
};
