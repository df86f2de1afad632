// Jbig2Decoder ("JBIG2Decode"): a JBIG2 page (ITU-T T.88) as embedded in
// PDF, the segments of one page without file header, plus the optional
// shared segments of the "JBIG2Globals" stream. The page bitmap is composed
// in restart() and delivered packed 8 pixels per byte, rows padded to whole
// bytes, with black as 0 (JBIG2's 1 bits inverted).
//
// Segments handled: page information (48), generic regions (36, 38, 39;
// arithmetic or MMR), generic refinement regions (40, 42, 43), text
// regions (4, 6, 7; arithmetic or Huffman, with refinement), halftone
// regions (20, 22, 23), symbol dictionaries (0; every coding), pattern
// dictionaries (16) and code tables (53). Immediate regions are combined
// into the page; intermediate ones are kept for a refinement region that
// refers to them. Other segments (end of stripe/page/file, profiles,
// extensions, unknown types) are skipped by their data length; every
// segment is skipped by its length after it is read, whatever its decoder
// consumed.
//
// Dictionaries, tables and intermediate bitmaps are kept by segment number
// (those of "JBIG2Globals" apart, searched first), within
// limits::kMaxJbig2SymbolBytes together. References to unknown segments
// or to segments of another kind are ignored. Regions are decoded only
// after page information, and only up to the size of the page bitmap (at
// least 64 KB; on a page that grows, the bitmap limit).
//
// Bad input: a segment header or page information that cannot be read, a
// generic region bitmap that cannot be made or a symbol dictionary that
// cannot be decoded ends the reading of the stream; the page composed so
// far is delivered. Other damaged segments are dropped. Without page
// information there is no output. Nothing is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/decode_stage.h"
#include "filters/jbig2_bitmap.h"
#include "filters/jbig2_huffman_table.h"
#include "filters/jbig2_pattern_dictionary.h"
#include "filters/jbig2_symbol_dictionary.h"
#include "filters/mq_decoder.h"
#include "pdf/object/checked_allocator.h"
#include "pdf/object/pdf_object.h"

class Jbig2Decoder final : public DecodeStage {
public:
  // globals: the resolved "JBIG2Globals" entry (a Stream, or anything else
  // for none).
  Jbig2Decoder(std::unique_ptr<PdfStream> inner, PdfObject globals);
  ~Jbig2Decoder() override;

  DecoderKind kind() const override { return DecoderKind::Jbig2; }
  void restart() override;
  // Releases the page and goes on to the inner stream.
  void finish() override;
  int nextByte() override { return outPos_ < outEnd_ ? static_cast<uint8_t>(~page_.data()[outPos_++]) : -1; }
  int peekByte() override { return outPos_ < outEnd_ ? static_cast<uint8_t>(~page_.data()[outPos_]) : -1; }
  int32_t readSome(uint8_t* buf, int32_t n) override;

private:
  struct RegionInfo {
    int64_t width, height, x, y;
    int op;
  };
  // A kept segment result: one of the pointers is set.
  struct Kept {
    uint32_t number;
    std::shared_ptr<const Jbig2SymbolDictionary> symbols;
    std::shared_ptr<const Jbig2PatternDictionary> patterns;
    std::shared_ptr<const Jbig2HuffmanTable> table;
    std::shared_ptr<Jbig2Bitmap> bitmap;  // an intermediate region
  };

  // Reads all of a stream's bytes (up to limits::kMaxJbig2InputBytes).
  static CheckedVector<uint8_t> readAll(PdfStream* s);
  // Reads and handles segments until one fails or the data ends.
  void readSegments(const uint8_t* data, size_t size);
  void readPageInformation(const uint8_t* data, size_t size);
  // Region segment information; false when it cannot be read.
  static bool readRegionInfo(const uint8_t* data, size_t size, RegionInfo* info);
  // Whether the region fits the page's memory.
  bool regionAllowed(const RegionInfo& info) const;
  // False when the region is inconsistent (the reading ends).
  bool readGenericRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size);
  void readRefinementRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size);
  // False when the dictionary cannot be decoded (the reading ends).
  bool readSymbolDictionary(uint32_t number, const uint8_t* data, size_t size);
  void readTextRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size);
  void readPatternDictionary(uint32_t number, const uint8_t* data, size_t size);
  void readHalftoneRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size);
  void readCodeTable(uint32_t number, const uint8_t* data, size_t size);
  // The exported symbols of the referred-to dictionaries, in order.
  std::vector<Jbig2Symbol> referredSymbols() const;
  std::vector<const Jbig2HuffmanTable*> referredTables() const;
  Kept* find(uint32_t number);
  const Kept* find(uint32_t number) const;
  void keep(Kept kept, int64_t bytes);
  // Places an immediate region, keeps an intermediate one.
  void finishRegion(uint32_t number, uint32_t type, Jbig2Bitmap region, const RegionInfo& info);
  void growPage(int64_t bottom);
  void placeOnPage(const Jbig2Bitmap& region, int64_t x, int64_t y, int op);

  PdfObject globals_;
  MqDecoder mq_;
  CheckedVector<uint8_t> genericContexts_;

  // Kept results by segment number: global, then page ones.
  std::vector<Kept> globalKept_;
  std::vector<Kept> pageKept_;
  int64_t keptBytes_ = 0;  // of all kept results
  bool readingGlobals_ = false;
  std::vector<uint32_t> referred_;  // of the segment being read

  // The page.
  bool havePage_ = false;
  int64_t pageWidth_ = 0;
  bool pageGrows_ = false;  // height 0xFFFFFFFF: grows stripe by stripe
  bool pageDefaultBlack_ = false;
  Jbig2Bitmap page_;

  int64_t outPos_ = 0;
  int64_t outEnd_ = 0;
};
