/*
 * Passes reads through to a borrowed inner stream, counting a byte budget down when limited and
 * giving out at most one byte per readSome() call when unlimited.
 */
#include "filters/inline_source.h"

#include <utility>

InlineSource::InlineSource(PdfStream* inner, PdfObject dict, bool limited, int64_t length)
    : ByteSource(std::move(dict)), inner_(inner), limited_(limited), remaining_(length) {}

InlineSource::~InlineSource() = default;

int InlineSource::nextByte() {
  if (limited_) {
    if (remaining_ <= 0) return -1;
    --remaining_;
  }
  return inner_->nextByte();
}

int InlineSource::peekByte() {
  if (limited_ && remaining_ <= 0) return -1;
  return inner_->peekByte();
}

int32_t InlineSource::readSome(uint8_t* buf, int32_t n) {
  if (n <= 0) return 0;
  if (!limited_) {
    // One byte at a time: the bytes after the data belong to the owner.
    int c = inner_->nextByte();
    if (c < 0) return 0;
    buf[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (remaining_ <= 0) return 0;
  // The request is clamped to the budget: with 5 bytes left and n = 100 the inner stream is asked
  // for 5, and remaining_ then drops by what it actually returned.
  int32_t want = remaining_ < n ? static_cast<int32_t>(remaining_) : n;
  int32_t got = inner_->readSome(buf, want);
  remaining_ -= got;
  return got;
}

std::unique_ptr<ByteSource> InlineSource::subStream(int64_t, bool, int64_t, PdfObject) { return nullptr; }
