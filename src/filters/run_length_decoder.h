// RunLengthDecoder ("RunLengthDecode", "RL"): a length byte n < 128 copies
// the next n + 1 bytes, n > 128 repeats the next byte 257 - n times, 128 or
// the end of the data ends it. A byte missing at the end reads as 0xFF.
#pragma once

#include <cstdint>

#include "filters/decode_stage.h"

class RunLengthDecoder final : public DecodeStage {
public:
  explicit RunLengthDecoder(std::unique_ptr<PdfStream> inner) : DecodeStage(std::move(inner)) {}

  DecoderKind kind() const override { return DecoderKind::RunLength; }
  int nextByte() override { return pos_ < len_ || fill() ? buf_[pos_++] : -1; }
  int peekByte() override { return pos_ < len_ || fill() ? buf_[pos_] : -1; }
  int32_t readSome(uint8_t* buf, int32_t n) override;

protected:
  bool resetsByStage() const override { return true; }
  void resetStage() override;

private:
  bool fill();

  uint8_t buf_[128];
  int32_t pos_ = 0;
  int32_t len_ = 0;
  bool ended_ = false;
};
