// LzwDecoder ("LZWDecode", "LZW"): variable-width LZW codes (9 to 12 bits,
// most significant bit first), 256 clears the table, 257 ends the data,
// optionally followed by a RowPredictor.
//
// EarlyChange 1 (the default) widens the code one code early, 0 at the
// exact table size. A code beyond the next free code ends the data; a full
// table is cleared. Every code consumes input, so decoding always ends.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/decode_stage.h"
#include "filters/row_predictor.h"

class LzwDecoder final : public DecodeStage {
public:
  // A predictor is made when predictor != 1; an invalid one is dropped.
  LzwDecoder(std::unique_ptr<PdfStream> inner, int32_t predictor, int32_t columns, int32_t colors, int32_t bits,
             int32_t earlyChange);
  ~LzwDecoder() override;

  DecoderKind kind() const override { return DecoderKind::Lzw; }
  int nextByte() override;
  int peekByte() override;
  int nextRawByte() override;
  int32_t readSome(uint8_t* buf, int32_t n) override;
  int32_t readRawSome(uint8_t* buf, int32_t n) override;

protected:
  bool resetsByStage() const override { return true; }
  void resetStage() override;

private:
  struct Entry {
    int32_t length;
    int32_t prefix;
    uint8_t last;
  };
  static constexpr int32_t kTableSize = 4097;

  void clearTable();
  // Decodes the next code into seq_; false at the end of the data.
  bool decodeCode();
  int readCode();

  std::unique_ptr<RowPredictor> predictor_;
  int64_t earlyChange_;
  bool ended_ = false;
  uint32_t inputBuf_ = 0;
  int32_t inputBits_ = 0;
  int32_t nextCode_ = 258;
  int32_t codeBits_ = 9;
  int32_t prevCode_ = 0;
  bool first_ = true;
  int32_t seqLength_ = 0;
  int32_t seqIndex_ = 0;
  Entry table_[kTableSize];
  uint8_t seq_[kTableSize];
};
