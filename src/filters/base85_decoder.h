// Base85Decoder ("ASCII85Decode", "A85"): groups of five characters to four
// bytes; "z" is four zero bytes; "~" or the end of the data ends it; PDF
// whitespace is skipped. A final group of k < 5 characters yields k - 1
// bytes. Characters outside "!".."u" are not rejected: they take part in the
// group value in unsigned 32-bit arithmetic.
#pragma once

#include <cstdint>

#include "filters/decode_stage.h"

class Base85Decoder final : public DecodeStage {
public:
  explicit Base85Decoder(std::unique_ptr<PdfStream> inner) : DecodeStage(std::move(inner)) {}

  DecoderKind kind() const override { return DecoderKind::Ascii85; }
  int nextByte() override;
  int peekByte() override;

protected:
  bool resetsByStage() const override { return true; }
  void resetStage() override;

private:
  bool fill();

  uint8_t out_[4] = {};
  int32_t outPos_ = 0;
  int32_t outLen_ = 0;
  bool ended_ = false;
};
