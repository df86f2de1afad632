// InlineSource: reads bytes straight out of another stream that is being
// read by someone else (the inline image data inside a content stream, the
// objects inside an object stream).
//
// The inner stream is borrowed and never restarted, finished or positioned
// here: restart(), finish() and seek() do nothing, so reading continues where
// the owner of the inner stream left off. A limited source ends after
// `length` bytes. An unlimited one reads until the inner stream ends, and
// its readSome() hands out one byte per call, so that decoders stacked on it
// never read ahead of what they need (the bytes after an inline image belong
// to the content stream). kind() is the inner stream's kind.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/object/byte_source.h"

class InlineSource final : public ByteSource {
public:
  InlineSource(PdfStream* inner, PdfObject dict, bool limited, int64_t length);
  ~InlineSource() override;

  DecoderKind kind() const override { return inner_->kind(); }
  void restart() override {}
  void finish() override {}
  int nextByte() override;
  int peekByte() override;
  int32_t readSome(uint8_t* buf, int32_t n) override;
  int64_t position() override { return inner_->position(); }
  void seek(int64_t, bool) override {}

  // Sub-ranges are not available (null).
  std::unique_ptr<ByteSource> subStream(int64_t start, bool limited, int64_t length, PdfObject dict) override;
  int64_t startOffset() const override { return 0; }
  void shiftStart(int64_t) override {}

private:
  PdfStream* inner_;
  bool limited_;
  int64_t remaining_;
};
