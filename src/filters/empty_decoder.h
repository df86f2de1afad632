// EmptyDecoder: the stage for unknown filters. Every read is the end of the
// data; it still owns the stream it was stacked on.
#pragma once

#include "filters/decode_stage.h"

class EmptyDecoder final : public DecodeStage {
public:
  explicit EmptyDecoder(std::unique_ptr<PdfStream> inner) : DecodeStage(std::move(inner)) {}

  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override {}
  int nextByte() override { return -1; }
  int peekByte() override { return -1; }
  int32_t readSome(uint8_t*, int32_t) override { return 0; }
};
