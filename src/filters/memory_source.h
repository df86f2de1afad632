// MemorySource: reads bytes [start, start + length) of a memory block.
//
// The block is borrowed unless the source was made by copyOf(), which gives
// it its own copy. position() is an absolute offset in the block; seek()
// clamps into the range. Sub-ranges share the block (and never free it), and
// are cut at the end of this source's range.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/object/byte_source.h"

class MemorySource final : public ByteSource {
public:
  // block must hold at least start + length bytes and outlive the source.
  MemorySource(const uint8_t* block, int64_t start, int64_t length, PdfObject dict = PdfObject::makeNull());
  // A source over its own copy of bytes [0, n).
  static std::unique_ptr<MemorySource> copyOf(const void* bytes, int64_t n,
                                              PdfObject dict = PdfObject::makeNull());
  ~MemorySource() override;

  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override { pos_ = start_; }
  int nextByte() override { return pos_ < end_ ? block_[pos_++] : -1; }
  int peekByte() override { return pos_ < end_ ? block_[pos_] : -1; }
  int32_t readSome(uint8_t* buf, int32_t n) override;
  int64_t position() override { return pos_; }
  void seek(int64_t pos, bool fromEnd) override;

  std::unique_ptr<ByteSource> subStream(int64_t start, bool limited, int64_t length, PdfObject dict) override;
  int64_t startOffset() const override { return start_; }
  void shiftStart(int64_t delta) override;

private:
  const uint8_t* block_;
  int64_t start_;
  int64_t end_;  // start + length
  int64_t pos_;
  bool ownsBlock_ = false;
};
