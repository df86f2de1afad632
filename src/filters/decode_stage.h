// DecodeStage: the common base of every decoding stage in a stream chain.
//
// A stage owns the stream it reads from (inner, never null) and deletes it
// with itself. finish(), position(), source(), undecoded() and dictionary()
// forward to the inner stream; seek() does nothing (a decoded stream cannot
// be positioned); nextInChain() is the inner stream.
#pragma once

#include <memory>

#include "pdf/object/pdf_stream.h"

class DecodeStage : public PdfStream {
public:
  explicit DecodeStage(std::unique_ptr<PdfStream> inner);
  ~DecodeStage() override;

  void finish() override;
  int64_t position() override;
  void seek(int64_t pos, bool fromEnd) override;
  ByteSource* source() override;
  PdfStream* undecoded() override;
  PdfDict* dictionary() override;
  PdfStream* nextInChain() override { return inner_.get(); }

protected:
  std::unique_ptr<PdfStream> inner_;
};
