/*
 * Reads bytes from a range of a memory block, either borrowed or owned through copyOf. start_,
 * end_ and pos_ are absolute offsets in the block. Reads, seeks and sub-ranges all stay within
 * [start_, end_].
 */
#include "filters/memory_source.h"

#include <cstring>
#include <utility>

#include "util/gmem.h"

MemorySource::MemorySource(const uint8_t* block, int64_t start, int64_t length, PdfObject dict)
    : ByteSource(std::move(dict)), block_(block), start_(start), end_(start + (length > 0 ? length : 0)), pos_(start) {}

std::unique_ptr<MemorySource> MemorySource::copyOf(const void* bytes, int64_t n, PdfObject dict) {
  if (n < 0) n = 0;
  // checkedAlloc takes an int32_t size, so larger copies fail with GMemException.
  if (n > INT32_MAX) throw GMemException();
  uint8_t* copy = static_cast<uint8_t*>(checkedAlloc(static_cast<int32_t>(n)));
  if (n > 0) std::memcpy(copy, bytes, static_cast<size_t>(n));
  auto src = std::make_unique<MemorySource>(copy, 0, n, std::move(dict));
  // Only copyOf sets this, so the destructor frees only copies made here.
  src->ownsBlock_ = true;
  return src;
}

MemorySource::~MemorySource() {
  if (ownsBlock_) checkedFree(const_cast<uint8_t*>(block_));
}

int32_t MemorySource::readSome(uint8_t* buf, int32_t n) {
  int64_t k = end_ - pos_;
  if (k > n) k = n;
  if (k <= 0) return 0;
  std::memcpy(buf, block_ + pos_, static_cast<size_t>(k));
  pos_ += k;
  return static_cast<int32_t>(k);
}

void MemorySource::seek(int64_t pos, bool fromEnd) {
  // With fromEnd, pos counts back from end_: e.g. end_ 100 and pos 10 give 90. The target is then
  // clamped to [start_, end_].
  int64_t target = fromEnd ? end_ - pos : pos;
  if (target < start_) target = start_;
  if (target > end_) target = end_;
  pos_ = target;
}

void MemorySource::shiftStart(int64_t delta) {
  start_ += delta;
  if (start_ < 0) start_ = 0;
  if (start_ > end_) start_ = end_;
  // Moving the start also rewinds the read position to it.
  pos_ = start_;
}

std::unique_ptr<ByteSource> MemorySource::subStream(int64_t start, bool limited, int64_t length, PdfObject dict) {
  if (start < 0) start = 0;
  if (start > end_) start = end_;
  // An unlimited or overlong sub-range is cut at end_: e.g. end_ 100, start 80 and length 50 give
  // length 20.
  if (!limited || length > end_ - start) length = end_ - start;
  return std::make_unique<MemorySource>(block_, start, length, std::move(dict));
}
