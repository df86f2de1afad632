// DecodeStage: the common base of every decoding stage in a stream chain.
//
// A stage owns the stream it reads from (inner, never null) and deletes it
// with itself. finish(), position(), source(), undecoded() and dictionary()
// forward to the inner stream; seek() does nothing (a decoded stream cannot
// be positioned); nextInChain() is the inner stream.
//
// Chains can be long (a hostile "Filter" array is cut at
// limits::kMaxFilterChainLength), so neither restarting nor deleting a chain
// recurses once per stage: the destructor unlinks the stages below in a
// loop, and the default restart() restarts the stream at the bottom and then
// calls resetStage() on each stage from the bottom up. A stage that keeps
// its own restart() override (restarting inner_ itself) still works; the
// loop stops at it and calls that restart().
#pragma once

#include <memory>

#include "pdf/object/pdf_stream.h"

class DecodeStage : public PdfStream {
public:
  explicit DecodeStage(std::unique_ptr<PdfStream> inner);
  ~DecodeStage() override;

  void restart() override;

  void finish() override;
  int64_t position() override;
  void seek(int64_t pos, bool fromEnd) override;
  ByteSource* source() override;
  PdfStream* undecoded() override;
  PdfDict* dictionary() override;
  PdfStream* nextInChain() override { return inner_.get(); }

protected:
  // Stages restarted by the loop of restart() return true and reset their
  // own decoding state in resetStage(), which runs after every stage below
  // was restarted (it may read the first input bytes).
  virtual bool resetsByStage() const { return false; }
  virtual void resetStage() {}

  std::unique_ptr<PdfStream> inner_;
};
