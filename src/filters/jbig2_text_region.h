// Jbig2TextRegion: the text region decoding procedure of ITU-T T.88 6.4
// and the region data of a text region segment (7.4.3) after its region
// segment information: symbol instances placed strip by strip with the
// reference corner, transposition, S offset and combination operator of
// the region, on a bitmap of its default pixel; arithmetic or Huffman
// coded, each instance optionally refined (6.4.11).
//
// Symbol dictionaries with aggregate coding decode their symbols with the
// same procedure (decodeInstances), keeping the arithmetic contexts in a
// Jbig2TextContexts across symbols.
//
// Bad input: flags or a symbol-code table that cannot be read, or a custom
// Huffman table selected but not supplied, fail (decode() returns false,
// nothing is drawn). Instances whose symbol identifier is out of range are
// skipped; placements outside the region are clipped. Decoding stops after
// the declared number of instances, when the coded data is used up (the
// arithmetic decoder exhausted, Huffman bits run out or match no code),
// or once placements and refined bitmaps have cost
// limits::kMaxJbig2TextPlacementBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/jbig2_bitmap.h"
#include "filters/jbig2_integer_decoder.h"
#include "filters/jbig2_refinement_region.h"
#include "filters/jbig2_symbol_dictionary.h"
#include "pdf/object/checked_allocator.h"

class Jbig2BitReader;
class Jbig2HuffmanTable;
class MqDecoder;

struct Jbig2TextParams {
  bool huffman = false;   // SBHUFF
  bool refine = false;    // SBREFINE
  int32_t logStrips = 0;  // LOGSBSTRIPS
  int32_t corner = 1;     // REFCORNER: 0 bottom left, 1 top left, 2 bottom right, 3 top right
  bool transposed = false;
  Jbig2Combine op = Jbig2Combine::Or;  // SBCOMBOP
  int32_t dsOffset = 0;                // SBDSOFFSET
  Jbig2RefinementParams refinement;    // SBRTEMPLATE, SBRAT
  int64_t instances = 0;               // SBNUMINSTANCES
  // Huffman coding: the tables (all set when huffman), and the symbol
  // identifier table (null: fixed codes of symbolCodeLength bits).
  const Jbig2HuffmanTable* fs = nullptr;
  const Jbig2HuffmanTable* ds = nullptr;
  const Jbig2HuffmanTable* dt = nullptr;
  const Jbig2HuffmanTable* rdw = nullptr;
  const Jbig2HuffmanTable* rdh = nullptr;
  const Jbig2HuffmanTable* rdx = nullptr;
  const Jbig2HuffmanTable* rdy = nullptr;
  const Jbig2HuffmanTable* rsize = nullptr;
  const Jbig2HuffmanTable* symbolIds = nullptr;
  int32_t symbolCodeLength = 0;  // SBSYMCODELEN
};

// The arithmetic decoding state of the text region procedure.
struct Jbig2TextContexts {
  Jbig2TextContexts(int32_t symbolCodeLength, int32_t refinementTemplate);
  Jbig2IntegerDecoder iadt, iafs, iads, iait, iari, iardw, iardh, iardx, iardy;
  Jbig2SymbolIdDecoder iaid;
  CheckedVector<uint8_t> refinement;
};

class Jbig2TextRegion {
public:
  // data: the segment data after the region segment information; region
  // has pixels and the region's size; customTables: the referred-to code
  // tables in order.
  static bool decode(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& symbols,
                     const std::vector<const Jbig2HuffmanTable*>& customTables, MqDecoder& mq, Jbig2Bitmap* region);
  // The decoding procedure on region (already filled with its default
  // pixel). Arithmetic: mq started, contexts given; Huffman: bits.
  static void decodeInstances(const Jbig2TextParams& params, const std::vector<Jbig2Symbol>& symbols, MqDecoder& mq,
                              Jbig2TextContexts* contexts, Jbig2BitReader* bits, Jbig2Bitmap* region);
};
