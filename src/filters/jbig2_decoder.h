// Jbig2Decoder ("JBIG2Decode"): a JBIG2 page (ITU-T T.88) as embedded in
// PDF, the segments of one page without file header, plus the optional
// shared segments of the "JBIG2Globals" stream. The page bitmap is composed
// in restart() and delivered packed 8 pixels per byte, rows padded to whole
// bytes, with black as 0 (JBIG2's 1 bits inverted).
//
// Segments handled: page information (48), immediate generic regions
// (38, 39), arithmetic-coded (templates 0-3, adaptive pixels, typical
// prediction) or MMR-coded, arithmetic-coded symbol dictionaries (0) and
// immediate text regions (6, 7) without refinement. Every other segment
// (Huffman-coded or refining dictionaries and text, pattern, halftone and
// refinement regions, intermediate regions, tables, end of
// stripe/page/file, extensions) is skipped by its data length, so a page
// that uses them shows only what the handled segments draw.
//
// Symbol dictionaries are kept by segment number (those of "JBIG2Globals"
// apart, searched first); text regions and dictionaries use the
// dictionaries they refer to. References to unknown segments or to
// segments of another kind are ignored.
//
// Bad input: a segment header or page information that cannot be read, or
// a region bitmap that cannot be made, ends the reading of the stream; the
// page composed so far is delivered. Without page information there is no
// output. Nothing is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/decode_stage.h"
#include "filters/jbig2_bitmap.h"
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
  // Reads all of a stream's bytes (up to limits::kMaxJbig2InputBytes).
  static CheckedVector<uint8_t> readAll(PdfStream* s);
  // Reads and handles segments until one fails or the data ends.
  void readSegments(const uint8_t* data, size_t size);
  void readPageInformation(const uint8_t* data, size_t size);
  // False when the region is inconsistent (the reading ends).
  bool readGenericRegion(const uint8_t* data, size_t size);
  // False when the dictionary cannot be decoded (the reading ends);
  // Huffman or refinement/aggregate dictionaries are skipped (true).
  bool readSymbolDictionary(uint32_t number, const uint8_t* data, size_t size);
  void readTextRegion(const uint8_t* data, size_t size);
  // The exported symbols of the referred-to dictionaries, in order.
  std::vector<Jbig2Symbol> referredSymbols() const;
  const Jbig2SymbolDictionary* findDictionary(uint32_t number) const;
  void placeOnPage(const Jbig2Bitmap& region, int64_t x, int64_t y, int op);

  PdfObject globals_;
  MqDecoder mq_;
  CheckedVector<uint8_t> genericContexts_;

  // Kept symbol dictionaries by segment number: global, then page ones.
  struct KeptDictionary {
    uint32_t number;
    std::shared_ptr<const Jbig2SymbolDictionary> dictionary;
  };
  std::vector<KeptDictionary> globalDictionaries_;
  std::vector<KeptDictionary> pageDictionaries_;
  int64_t keptSymbolBytes_ = 0;  // of all kept dictionaries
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
