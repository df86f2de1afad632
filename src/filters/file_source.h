// FileSource: reads a byte range of an open file.
//
// Many sources share one FILE (the document's whole-file source and one
// sub-range per stream object). The FILE is borrowed: it must stay open as
// long as any source made from it. Each source reads at its own offset with
// positioned reads, so sources can be read interleaved in any order; the
// shared FILE's own position is never moved.
//
// A limited source ends at start + length; an unlimited one at the end of
// the file. A range past the end of the file just ends early.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "pdf/object/byte_source.h"

class FileSource final : public ByteSource {
public:
  FileSource(FILE* file, int64_t start, bool limited, int64_t length, PdfObject dict);
  ~FileSource() override;

  DecoderKind kind() const override { return DecoderKind::File; }
  void restart() override;
  void finish() override {}
  int nextByte() override {
    return bufPos_ < bufEnd_ ? buf_[bufPos_++] : (refill() ? buf_[bufPos_++] : -1);
  }
  int peekByte() override { return bufPos_ < bufEnd_ ? buf_[bufPos_] : (refill() ? buf_[bufPos_] : -1); }
  int32_t readSome(uint8_t* buf, int32_t n) override;
  // Same result as the generic readLine, scanning the buffer directly (the
  // cross-reference rebuild reads whole files line by line).
  char* readLine(char* buf, int32_t size) override;
  int64_t position() override { return bufOffset_ + bufPos_; }
  // From the end: pos larger than the file size is reduced to the size.
  void seek(int64_t pos, bool fromEnd) override;

  std::unique_ptr<ByteSource> subStream(int64_t start, bool limited, int64_t length, PdfObject dict) override;
  int64_t startOffset() const override { return start_; }
  void shiftStart(int64_t delta) override;

  FILE* file() const { return file_; }

private:
  // Empties the buffer so that reading goes on at file offset pos.
  void moveTo(int64_t pos);
  // Loads the next buffer at bufOffset_ + bufEnd_; false at the end.
  bool refill();
  // Drops the buffer and reads up to max bytes of the range at bufOffset_ +
  // bufEnd_ into dst (which becomes the new bufOffset_); returns the count.
  int64_t readPastBuffer(uint8_t* dst, int64_t max);
  // Reads up to n bytes at file offset pos; returns the count (0 at the end).
  int64_t readAt(int64_t pos, uint8_t* dst, int64_t n);
  // Bytes left in the range from offset pos (INT64_MAX when unlimited).
  int64_t remainingFrom(int64_t pos) const;

  static constexpr int32_t kBufferSize = 4096;

  FILE* file_;
  int fd_;
  int64_t start_;
  bool limited_;
  int64_t length_;
  int64_t bufOffset_;  // file offset of buf_[0]
  int32_t bufPos_ = 0;
  int32_t bufEnd_ = 0;
  bool atEnd_ = false;  // a short read met the end of the file
  uint8_t buf_[kBufferSize];
};
