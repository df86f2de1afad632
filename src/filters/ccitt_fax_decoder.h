// CcittFaxDecoder ("CCITTFaxDecode", "CCF"): bilevel images coded with
// ITU-T T.4 (Group 3, one- and two-dimensional) and T.6 (Group 4), delivered
// as rows of `columns` pixels packed 8 per byte, most significant bit first,
// each row starting on a byte boundary. White is 1 and black 0 (inverted,
// padding bits included, when blackIs1 is set); the bits after the last
// pixel of a row are 0 before that inversion.
//
// K < 0 codes every row two-dimensionally (Group 4), K = 0 one-dimensionally,
// K > 0 tags each row with a bit after its end-of-line code. Rows are
// decoded whole into changing-element lists and rendered a run at a time.
//
// Bad input: an invalid run code drops one bit and reads as a run of 1; an
// invalid mode code, or the end of the data inside a two-dimensional row,
// ends the image; a row of the wrong length is cut or extended to `columns`;
// with endOfLine set, a damaged row that is not followed by an end-of-line
// code makes the decoder skip to the next one. An end-of-block code (EOFB,
// RTC) ends the image early. A columns value wider than
// limits::kMaxFaxColumns decodes to no data. Nothing is reported.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/decode_stage.h"
#include "pdf/object/checked_allocator.h"

class CcittFaxDecoder final : public DecodeStage {
public:
  CcittFaxDecoder(std::unique_ptr<PdfStream> inner, int32_t k, bool endOfLine, bool byteAlign, int32_t columns,
                  int32_t rows, bool endOfBlock, bool blackIs1);
  ~CcittFaxDecoder() override;

  DecoderKind kind() const override { return DecoderKind::CcittFax; }
  void restart() override;
  int nextByte() override { return outPos_ < outEnd_ || nextRow() ? rowBuf_[outPos_++] : -1; }
  int peekByte() override { return outPos_ < outEnd_ || nextRow() ? rowBuf_[outPos_] : -1; }
  int32_t readSome(uint8_t* buf, int32_t n) override;
  // Input bits taken by the rows decoded so far (JBIG2 MMR data is
  // followed by more segment data).
  int64_t bitsConsumed() const { return fetched_ * 8 - int64_t{inEnd_ - inPos_} * 8 - bitCount_; }

private:
  static constexpr int32_t kInputSize = 4096;
  // What a code look-up returns when no input bits are left.
  static constexpr uint32_t kNoBits = 0x10000;

  // Decodes the next row into rowBuf_; false once the image has ended.
  bool nextRow();
  void decodeOneDimensional(bool* damaged);
  // False when the data ends inside the row (the image ends).
  bool decodeTwoDimensional(bool* damaged);
  // A run length: make-up codes summed up to the terminating code.
  int32_t readRun(const uint16_t* table, int tableBits);
  // Drops 0 bits while the next 12 bits are all 0; false when no bits are
  // left.
  bool skipFillBits();
  // Drops an end-of-line code at the head of the input; false when there is
  // none.
  bool dropEndOfLine();
  // The rest of an end-of-block sequence after its first two EOL codes.
  void readEndOfBlock();
  void resynchronise();
  void readRowTag();
  void renderRow();

  // Input bits. bits_ holds bitCount_ bits left-aligned; the bits below
  // them are always 0, so a peek past the end of the data reads zeros.
  void loadBuffered();
  bool fetchInput();
  // Buffers at least n bits (n <= 32) unless the data ends first.
  bool ensureBits(int n);
  uint32_t peekBits(int n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
  void dropBits(int n) {
    if (n > bitCount_) n = bitCount_;
    bits_ = n >= 64 ? 0 : bits_ << n;
    bitCount_ -= n;
  }
  // The table entry for the code at the head of the input, fetching input
  // only as far as the code needs; kNoBits when the data has ended.
  template <typename Entry>
  uint32_t lookUp(const Entry* table, int tableBits, int (*lengthOf)(Entry));

  // Parameters.
  const int32_t k_;
  const bool endOfLine_;
  const bool byteAlign_;
  const bool endOfBlock_;
  const bool blackIs1_;
  int32_t columns_;
  const int32_t rows_;
  bool tooWide_ = false;

  // Changing elements: positions 0 = line[0] <= line[1] <= ... ending with
  // `columns`; run i spans [line[i], line[i+1]) and is white for even i.
  CheckedVector<int32_t> coding_;
  CheckedVector<int32_t> reference_;
  int32_t a0_ = 0;        // index of the last entry of the coding line
  int32_t maxIndex_ = 0;  // the highest index a decoded entry may take

  // Decoder state.
  bool ended_ = false;
  bool nextTwoDimensional_ = false;
  int64_t row_ = 0;

  // Input.
  uint64_t bits_ = 0;
  int32_t bitCount_ = 0;
  uint8_t input_[kInputSize];
  int32_t inPos_ = 0;
  int32_t inEnd_ = 0;
  int64_t fetched_ = 0;  // bytes taken from the inner stream
  bool inputEnded_ = false;

  // Output: the current row, bytes [outPos_, outEnd_) not yet delivered.
  CheckedVector<uint8_t> rowBuf_;
  int32_t rowBytes_ = 0;
  int32_t outPos_ = 0;
  int32_t outEnd_ = 0;
};
