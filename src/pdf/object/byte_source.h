// ByteSource: a stream at the bottom of a chain, reading stored bytes (a
// file range, a memory block, the inline data inside a content stream).
//
// It holds the stream object's dictionary (Null when none) and answers
// source() and undecoded() with itself. Sources never decode; sub-ranges
// share the underlying data.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"

class ByteSource : public PdfStream {
public:
  explicit ByteSource(PdfObject dict) : dict_(std::move(dict)) {}
  ~ByteSource() override;

  ByteSource* source() override { return this; }
  PdfStream* undecoded() override { return this; }
  PdfDict* dictionary() override;

  // A new source over the same data from start on, limited to length bytes
  // when limited, owning dict. Null when the source cannot make one.
  virtual std::unique_ptr<ByteSource> subStream(int64_t start, bool limited, int64_t length,
                                                PdfObject dict) = 0;
  // First byte of this source's range.
  virtual int64_t startOffset() const = 0;
  // Moves the first byte of the range by delta.
  virtual void shiftStart(int64_t delta) = 0;

protected:
  PdfObject dict_;
};
