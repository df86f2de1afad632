/*
 * Turns an LZW code stream into bytes. nextByte, peekByte and readSome go through the RowPredictor
 * when one was made, and otherwise straight to the raw readers. The raw readers copy out of seq_,
 * the bytes of the most recent code. When seq_ is used up they call decodeCode, which reads a code
 * with readCode, rebuilds its bytes from table_ and adds one table entry. Once ended_ is set, no
 * more codes are read until resetStage.
 */
#include "filters/lzw_decoder.h"

#include <cstring>
#include <utility>

#include "util/work_budget.h"

LzwDecoder::LzwDecoder(std::unique_ptr<PdfStream> inner, int32_t predictor, int32_t columns, int32_t colors,
                       int32_t bits, int32_t earlyChange)
    : DecodeStage(std::move(inner)),
      predictor_(RowPredictor::make(this, predictor, columns, colors, bits)),
      earlyChange_(earlyChange) {
  std::memset(table_, 0, sizeof table_);
  std::memset(seq_, 0, sizeof seq_);
  // Clearing only resets the counters; old entries stay and are overwritten as new codes are
  // added.
  clearTable();
}

LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::resetStage() {
  ended_ = false;
  inputBuf_ = 0;
  inputBits_ = 0;
  clearTable();
  seq_[0] = 0;  // a second pass starts from the same state as the first
  if (predictor_) predictor_->restart();
}

void LzwDecoder::clearTable() {
  nextCode_ = 258;
  codeBits_ = 9;
  seqLength_ = 0;
  seqIndex_ = 0;
  first_ = true;
}

int LzwDecoder::readCode() {
  while (inputBits_ < codeBits_) {
    int c = inner_->nextByte();
    if (c < 0) return -1;
    inputBuf_ = (inputBuf_ << 8) | static_cast<uint32_t>(c);
    inputBits_ += 8;
  }
  // Takes the top codeBits_ of the unread bits; e.g. 16 buffered and 9 wanted gives bits 15..7 and
  // leaves 7, with older bits masked off.
  int code = static_cast<int>((inputBuf_ >> (inputBits_ - codeBits_)) & ((1u << codeBits_) - 1));
  inputBits_ -= codeBits_;
  return code;
}

bool LzwDecoder::decodeCode() {
  // Decoded bytes count against the page's work budget (charged per code
  // below); once it is spent the data ends here.
  if (workExhausted()) {
    ended_ = true;
    return false;
  }
  int code;
  for (;;) {
    code = readCode();
    if (code < 0 || code == 257) {
      ended_ = true;
      return false;
    }
    if (code != 256) break;
    clearTable();
  }
  // Keeps table_[nextCode_] inside the 4097 entries when a stream never clears.
  if (nextCode_ > 4096) clearTable();

  // The new entry's length is the previous sequence plus one byte, taken before seqLength_
  // changes.
  const int32_t nextLength = seqLength_ + 1;
  if (code < 256) {
    seq_[0] = static_cast<uint8_t>(code);
    seqLength_ = 1;
  } else if (code < nextCode_) {
    // Follow the prefixes back from the code's last byte.
    int32_t len = table_[code].length;
    if (len <= 0 || len > kTableSize) {
      ended_ = true;
      return false;
    }
    int32_t j = code;
    // The loop fills seq_ from its end back to index 1, and the prefix chain then ends on a
    // literal code below 256.
    for (int32_t i = len - 1; i > 0; --i) {
      seq_[i] = table_[j].last;
      j = table_[j].prefix;
    }
    seq_[0] = static_cast<uint8_t>(j);
    seqLength_ = len;
  } else if (code == nextCode_) {
    // The previous sequence followed by its own first byte.
    if (seqLength_ >= kTableSize) {
      ended_ = true;
      return false;
    }
    seq_[seqLength_] = seq_[0];
    ++seqLength_;
  } else {
    ended_ = true;
    return false;
  }

  // After a clear, the first code has no previous code to extend, so no entry is added.
  if (first_) {
    first_ = false;
  } else {
    table_[nextCode_] = Entry{nextLength, prevCode_, seq_[0]};
    ++nextCode_;
    // With EarlyChange 1, adding entry 510 makes nextCode_ 511 and reach 512, so codes widen to 10
    // bits. With 0 they widen at nextCode_ 512.
    int64_t reach = nextCode_ + earlyChange_;
    if (reach == 512)
      codeBits_ = 10;
    else if (reach == 1024)
      codeBits_ = 11;
    else if (reach == 2048)
      codeBits_ = 12;
  }
  prevCode_ = code;
  seqIndex_ = 0;
  chargeWork(seqLength_);
  return true;
}

int LzwDecoder::nextRawByte() {
  if (seqIndex_ >= seqLength_) {
    if (ended_ || !decodeCode()) return -1;
  }
  return seq_[seqIndex_++];
}

int32_t LzwDecoder::readRawSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    if (seqIndex_ >= seqLength_) {
      if (ended_ || !decodeCode()) break;
    }
    int32_t k = seqLength_ - seqIndex_;
    if (k > n - done) k = n - done;
    std::memcpy(buf + done, seq_ + seqIndex_, static_cast<size_t>(k));
    seqIndex_ += k;
    done += k;
  }
  return done;
}

int LzwDecoder::nextByte() {
  if (predictor_) return predictor_->nextByte();
  return nextRawByte();
}

int LzwDecoder::peekByte() {
  if (predictor_) return predictor_->peekByte();
  // Peeking decodes a code when needed but leaves seqIndex_ in place.
  if (seqIndex_ >= seqLength_) {
    if (ended_ || !decodeCode()) return -1;
  }
  return seq_[seqIndex_];
}

int32_t LzwDecoder::readSome(uint8_t* buf, int32_t n) {
  if (predictor_) return predictor_->readSome(buf, n);
  return readRawSome(buf, n);
}
